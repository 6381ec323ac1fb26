# What `cmake --install` puts where. On Linux: the program and its manual
# page (component "program"); the recio library, its public headers, a CMake
# package (find_package(recio), target recio::recio) and a pkg-config file
# (component "development"). On Windows: zarev.exe and a short text on its
# use, side by side.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

if(WIN32)
  install(TARGETS zarev RUNTIME DESTINATION . COMPONENT program)
  # The text with the line ends of its readers.
  file(READ ${PROJECT_SOURCE_DIR}/doc/windows.txt WINDOWS_TEXT)
  string(REPLACE "\n" "\r\n" WINDOWS_TEXT "${WINDOWS_TEXT}")
  file(WRITE ${PROJECT_BINARY_DIR}/README.txt "${WINDOWS_TEXT}")
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION . COMPONENT program)
  return()
endif()

install(TARGETS zarev RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/doc/zarev.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT program)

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
