# Writes what a built program prints for one option into a file, gzipped
# when asked (manual pages): the build's way of making kyo(1) and the bash
# completion from each program's own option table.
# Run with -DPROGRAM=... -DOPTION=--manual-page -DOUTPUT=... [-DGZIP=ON]
execute_process(COMMAND "${PROGRAM}" "${OPTION}" OUTPUT_FILE "${OUTPUT}.tmp" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}.tmp")
  message(FATAL_ERROR "${PROGRAM} ${OPTION} failed: ${result}")
endif()
if(GZIP)
  # -n: no name or time inside, so the same page gives the same bytes
  execute_process(COMMAND gzip -9nf "${OUTPUT}.tmp" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${OUTPUT}")
  endif()
  file(RENAME "${OUTPUT}.tmp.gz" "${OUTPUT}")
else()
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
endif()
