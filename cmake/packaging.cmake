# make package (CPack). On Linux one .tar.gz of a whole install (with the
# static program of a static build); the Debian packages are built from the
# source package in debian/ by dpkg-buildpackage (make package runs it too).
# On Windows: a .zip with zarev.exe, its README.txt and the license.
set(CPACK_PACKAGE_NAME zarev)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The zarev developers")
set(CPACK_PACKAGE_CONTACT "The zarev developers <zarev@example.org>")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
# The same bytes from every build: times and modes of the files packed.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack_normalise.cmake)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # libarchive writes the builder's user into each entry: written again.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(CPACK_ZAREV_PYTHON ${Python3_EXECUTABLE})
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack_zip.cmake)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "zarev for Windows")
else()
  set(CPACK_GENERATOR TGZ)
endif()

include(CPack)
