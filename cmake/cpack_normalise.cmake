# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the files it is about to pack:
# the archive is to hold the same bytes wherever it is made, so each file
# gets the time of SOURCE_DATE_EPOCH (the changelog's date; the Makefile
# sets it), and the modes no longer depend on the builder's umask: readable
# by all, writable by the owner, executable by all where it is by the owner.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} OR NOT CMAKE_HOST_UNIX)
  return()
endif()
foreach(dir IN LISTS CPACK_TEMPORARY_INSTALL_DIRECTORY)
  execute_process(COMMAND chmod -R u+rw,go=u,go-w ${dir} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND find ${dir} -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
