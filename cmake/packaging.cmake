# make package (CPack). On Linux: a .deb of the program ("zarev": the
# program in /usr/bin and its manual page), a .deb of the library
# ("librecio-dev") and one .tar.gz of everything. On Windows: a .zip with
# zarev.exe and its README.txt.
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
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME zarev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME librecio-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_PROGRAM_DESCRIPTION
      "prepare the input of a molecular-orbital calculation for a planar A2B4 molecule\nzarev asks for the atomic numbers of A and B, the distances A-A and A-B and\nthe angle B-A-B of a planar A2B4 molecule such as C2H4, and writes its\ngeometry in the fixed-column files zarevn.out and f01, and as an XYZ file\non request.")
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
      "record-oriented input and output with fixed formats (C++20 static library)\nrecio reads typed values in free form, writes records from formats checked\nat compile time, with exact numeric fields, and reports run-time errors.\nCMake package recio::recio and pkg-config module recio.")
  # The program carries the C++ run-time in itself: what it needs from the
  # system is what dpkg-shlibdeps finds in it (the C library).
  find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    message(STATUS "dpkg-shlibdeps not found (Debian: dpkg-dev): the .deb depends on libc6 alone")
    set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS libc6)
  endif()
endif()

include(CPack)
