# Compiles the message catalogs into the program folder's locale tree
# (locale/<CODE>/LC_MESSAGES/<domain>.mo) and puts the first-run seed
# kyo3.ini beside the executables.
find_program(KYO_MSGFMT msgfmt REQUIRED)

set(KYO_LANGUAGES DE EN)
set(KYO_TEXT_DOMAINS default kyohelpers)
set(_kyo_catalogs)
foreach(domain IN LISTS KYO_TEXT_DOMAINS)
  foreach(language IN LISTS KYO_LANGUAGES)
    string(TOLOWER ${language} lower)
    set(source ${CMAKE_SOURCE_DIR}/po/${domain}/${lower}.po)
    set(folder ${KYO_PROGRAM_DIR}/locale/${language}/LC_MESSAGES)
    add_custom_command(
      OUTPUT ${folder}/${domain}.mo
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${KYO_MSGFMT} --check -o ${folder}/${domain}.mo ${source}
      DEPENDS ${source}
      COMMENT "Compiling the ${language} catalog of ${domain}"
      VERBATIM)
    list(APPEND _kyo_catalogs ${folder}/${domain}.mo)
  endforeach()
endforeach()

# The first-run seed lists the sample project the build writes beside the
# program folder and reopens it at the first start. The program deletes the
# seed once it has used it; the next build puts it back.
set(KYO_SEED_PROJECT "Sample")
set(KYO_SEED_PROJECT_LINE "Sample=${KYO_SAMPLE_FOLDER}")
configure_file(${CMAKE_SOURCE_DIR}/src/app/kyo3.ini.in ${CMAKE_BINARY_DIR}/kyo3.ini @ONLY)
add_custom_command(
  OUTPUT ${KYO_PROGRAM_DIR}/kyo3.ini
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/kyo3.ini ${KYO_PROGRAM_DIR}/kyo3.ini
  DEPENDS ${CMAKE_BINARY_DIR}/kyo3.ini
  VERBATIM)

add_custom_target(kyo_catalogs ALL DEPENDS ${_kyo_catalogs} ${KYO_PROGRAM_DIR}/kyo3.ini)
