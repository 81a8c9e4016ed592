# Writes the sample project once: a rebuild never overwrites a sample the
# user has worked in. Run with -DTOOL=kyo-sample -DFOLDER=... -DUSER=... -DPASSWORD=...
if(EXISTS "${FOLDER}/KyoVou.dbf")
  return()
endif()
# Four quarters of last year and this year's quarters before today are
# closed; the quarter of today is the open period.
string(TIMESTAMP year "%Y")
string(TIMESTAMP month "%m")
math(EXPR last_year "${year} - 1")
math(EXPR closed "4 + (${month} - 1) / 3")
execute_process(
  COMMAND "${TOOL}" "${FOLDER}" --vouchers 3000 --start "${last_year}-01-01" --closed-periods ${closed}
          --user "${USER}" --password "${PASSWORD}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE_RECURSE "${FOLDER}")
  message(FATAL_ERROR "kyo-sample failed: ${result}")
endif()
