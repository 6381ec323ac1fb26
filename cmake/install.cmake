# What `cmake --install` puts where. On Linux, in three components:
#   program      the program (the static one of a static build), its
#                manual page and its bash completion: what the .deb "zarev"
#                takes (debian/zarev.install);
#   development  the recio library, its public headers, a CMake package
#                (find_package(recio), target recio::recio) and a pkg-config
#                file: the .deb "librecio-dev";
#   archive      what only a whole install and the .tar.gz hold: LICENSE and
#                CHANGELOG.md (the packages have Debian's copyright and
#                changelog instead).
# On Windows: zarev.exe, a short text on its use and the license, side by
# side.
#
# The library and its pkg-config file go to lib/ or, on Debian with the
# prefix /usr (as in the presets), to the multiarch directory lib/<triplet>.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

if(WIN32)
  install(TARGETS zarev RUNTIME DESTINATION . COMPONENT program)
  # The texts with the line ends of their readers.
  foreach(text doc/windows.txt:README.txt LICENSE:LICENSE.txt)
    string(REPLACE ":" ";" text ${text})
    list(GET text 0 source)
    list(GET text 1 target)
    file(READ ${PROJECT_SOURCE_DIR}/${source} content)
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${PROJECT_BINARY_DIR}/${target} "${content}")
    install(FILES ${PROJECT_BINARY_DIR}/${target} DESTINATION . COMPONENT program)
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/doc/windows.txt ${PROJECT_SOURCE_DIR}/LICENSE)
  return()
endif()

# The manual page compressed as Debian has it: gzip at its highest level,
# without name or time stamp.
find_program(GZIP gzip REQUIRED)
function(add_gzipped source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -DGZIP=${GZIP} -DSOURCE=${source} -DOUTPUT=${output}
                             -P ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
                     DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake VERBATIM)
endfunction()
set(ZAREV_DOCS_DIR ${PROJECT_BINARY_DIR}/docs)
add_gzipped(${PROJECT_SOURCE_DIR}/doc/zarev.1 ${ZAREV_DOCS_DIR}/zarev.1.gz)
add_custom_target(manual_page ALL DEPENDS ${ZAREV_DOCS_DIR}/zarev.1.gz)

# The program.
install(TARGETS zarev RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(FILES ${ZAREV_DOCS_DIR}/zarev.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/doc/zarev.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zarev
        COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT archive)

# The library.
set(RECIO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/recio)
set(RECIO_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS recio EXPORT recioTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/recio/include/recio
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(EXPORT recioTargets NAMESPACE recio:: DESTINATION ${RECIO_CMAKE_DIR}
        COMPONENT development)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/recioConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/recioConfig.cmake
                              INSTALL_DESTINATION ${RECIO_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/recioConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/recioConfig.cmake ${PROJECT_BINARY_DIR}/recioConfigVersion.cmake
        DESTINATION ${RECIO_CMAKE_DIR} COMPONENT development)

# The pkg-config file finds the prefix from its own place, so the installed
# tree may be moved.
file(RELATIVE_PATH RECIO_PKGCONFIG_TO_PREFIX /${RECIO_PKGCONFIG_DIR} /)
string(REGEX REPLACE "/$" "" RECIO_PKGCONFIG_TO_PREFIX "${RECIO_PKGCONFIG_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/recio.pc.in ${PROJECT_BINARY_DIR}/recio.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/recio.pc DESTINATION ${RECIO_PKGCONFIG_DIR}
        COMPONENT development)
