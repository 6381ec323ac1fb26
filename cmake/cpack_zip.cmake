# Run by CPack (CPACK_POST_BUILD_SCRIPTS) on the .zip it has just made, before
# it is copied out and its checksum taken: written again without what
# libarchive takes from the builder (normalise_zip.py says what).
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.zip$")
    execute_process(COMMAND ${CPACK_ZAREV_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/normalise_zip.py
                            ${package}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
