# cmake -DGZIP=gzip -DSOURCE=file -DOUTPUT=file.gz -P gzip.cmake
# Compresses SOURCE into OUTPUT at the highest level, without the name or
# the time stamp of the file, so the same text gives the same bytes.
execute_process(COMMAND ${GZIP} -9 -n -c ${SOURCE} OUTPUT_FILE ${OUTPUT}.tmp
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.tmp)
  message(FATAL_ERROR "gzip ${SOURCE} failed: ${status}")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
