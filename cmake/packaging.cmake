# make package (CPack). On Linux: a .deb of the program ("zarev": the
# dynamically linked program in /usr/bin, its manual page and its bash
# completion), a .deb of the library ("librecio-dev") and one .tar.gz of a
# whole install (with the static program of a static build). On Windows: a
# .zip with zarev.exe, its README.txt and the license.
set(CPACK_PACKAGE_NAME zarev)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The zarev developers")
set(CPACK_PACKAGE_CONTACT "The zarev developers <zarev@example.org>")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "zarev for Windows")
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL program development)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME zarev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME librecio-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_PROGRAM_DESCRIPTION
      "prepare the input of a molecular-orbital calculation for a planar A2B4 molecule\nzarev asks for the atomic numbers of A and B, the distances A-A and A-B and\nthe angle B-A-B of a planar A2B4 molecule such as C2H4, and writes its\ngeometry in the fixed-column files zarevn.out and f01, and as an XYZ file\non request.")
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
      "record-oriented input and output with fixed formats (C++20 static library)\nrecio reads typed values in free form, writes records from formats checked\nat compile time, with exact numeric fields, and reports run-time errors.\nCMake package recio::recio and pkg-config module recio.")
  # Both packages are built from one source, zarev: each has in
  # /usr/share/doc/<package> the copyright file, in Debian's machine-readable
  # format with the license of LICENSE, and CHANGELOG.md as a Debian
  # changelog, compressed.
  set(CPACK_DEBIAN_PACKAGE_SOURCE zarev)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE ZAREV_LICENSE)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${ZAREV_LICENSE}")
  set(ZAREV_COPYRIGHT_HOLDERS "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^.*\nPermission" "Permission" ZAREV_LICENSE_TEXT "${ZAREV_LICENSE}")
  string(REGEX REPLACE "\n+$" "" ZAREV_LICENSE_TEXT "${ZAREV_LICENSE_TEXT}")
  string(REPLACE "\n\n" "\n.\n" ZAREV_LICENSE_TEXT "${ZAREV_LICENSE_TEXT}")
  string(REPLACE "\n" "\n " ZAREV_LICENSE_TEXT " ${ZAREV_LICENSE_TEXT}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/copyright.in ${ZAREV_DOCS_DIR}/copyright @ONLY)
  add_custom_command(OUTPUT ${ZAREV_DOCS_DIR}/changelog
                     COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/CHANGELOG.md
                             -DOUTPUT=${ZAREV_DOCS_DIR}/changelog
                             -DPACKAGE=${CPACK_DEBIAN_PACKAGE_SOURCE}
                             -DMAINTAINER=${CPACK_PACKAGE_CONTACT}
                             -P ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
                     DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md
                             ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
                     VERBATIM)
  add_gzipped(${ZAREV_DOCS_DIR}/changelog ${ZAREV_DOCS_DIR}/changelog.gz)
  add_custom_target(debian_changelog ALL DEPENDS ${ZAREV_DOCS_DIR}/changelog.gz)
  foreach(component PROGRAM DEVELOPMENT)
    string(TOLOWER ${component} name)
    install(FILES ${ZAREV_DOCS_DIR}/copyright ${ZAREV_DOCS_DIR}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${component}_PACKAGE_NAME}
            COMPONENT ${name} EXCLUDE_FROM_ALL)
  endforeach()

  # The program carries the C++ run-time in itself: what it needs from the
  # system is what dpkg-shlibdeps finds in it (the C library). The library's
  # package needs nothing of the program's.
  find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    message(STATUS "dpkg-shlibdeps not found (Debian: dpkg-dev): the .deb depends on libc6 alone")
    set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS libc6)
  endif()
endif()

include(CPack)
