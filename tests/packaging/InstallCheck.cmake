# Installs the build into PREFIX and checks what a packager relies on.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} --strip RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
foreach(f bin/kyo bin/kyosql bin/kyo-sample share/kyo/KyoDic.dbf share/kyo/KyoVou.dbf share/kyo/KyoMem.ini
          share/kyo/locale/DE/LC_MESSAGES/default.mo share/kyo/locale/EN/LC_MESSAGES/default.mo share/kyo/locale/EN/help
          share/applications/org.kyo.Kyo.desktop share/icons/hicolor/scalable/apps/org.kyo.Kyo.svg
          share/metainfo/org.kyo.Kyo.metainfo.xml share/man/man1/kyo.1.gz share/man/man1/kyosql.1.gz
          share/man/man1/kyo-sample.1.gz share/bash-completion/completions/kyo
          share/bash-completion/completions/kyosql share/bash-completion/completions/kyo-sample)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
# The installed kyo checks a project with the installed templates: the
# program folder is share/kyo, not bin/.
set(project ${PREFIX}/project)
execute_process(COMMAND ${PREFIX}/bin/kyo-sample ${project} --vouchers 20 RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND ${PREFIX}/bin/kyo --check ${project} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "installed kyo --check failed (${rc}): ${out}${err}")
endif()
# --strip gives programs without their debugging information or symbols
foreach(program kyo kyosql kyo-sample)
  execute_process(COMMAND ${READELF} -S ${PREFIX}/bin/${program} OUTPUT_VARIABLE sections RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR sections MATCHES "\\.debug_|\\.symtab")
    message(FATAL_ERROR "${program} is installed with --strip but keeps its symbols or debugging information")
  endif()
endforeach()
# the installed program wrote nothing into its program folder
if(EXISTS ${PREFIX}/share/kyo/Kyo.ini OR EXISTS ${PREFIX}/share/kyo/Kyo.portable)
  message(FATAL_ERROR "the installed program folder holds settings")
endif()
