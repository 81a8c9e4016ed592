# The project store's tables: layouts, templates, the field dictionary, the
# data modules TDM1 and TDM2 and the checks run when a project opens.
target_sources(kyo_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AccountTree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatchMove.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldDictionary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldFormats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScratchTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SeriesStats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoreHelpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TableLayouts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TDM1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TDM2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TemplateWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VoucherSequence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../users/PasswordCode.cpp
)

set(_kyo_tools ${CMAKE_CURRENT_LIST_DIR}/../tools)

# The sample project generator: kyo-sample, the tests' larger fixtures and
# the benchmarks all call writeSampleProject.
add_library(kyo_sample STATIC
  ${_kyo_tools}/sample/SampleData.cpp
  ${_kyo_tools}/sample/SampleProject.cpp
  ${_kyo_tools}/sample/SampleVouchers.cpp
)
target_link_libraries(kyo_sample PUBLIC kyo_core PRIVATE kyo_warnings)

add_executable(kyo-sample ${_kyo_tools}/kyo-sample.cpp)
target_link_libraries(kyo-sample PRIVATE kyo_sample kyo_warnings)

# The program folder receives an empty template of every table, the header
# template and the field dictionary, written from the layouts.
add_executable(kyo-templates ${_kyo_tools}/kyo-templates.cpp)
target_link_libraries(kyo-templates PRIVATE kyo_core kyo_warnings)

set(_kyo_template_files
  KyoVou.dbf KyoAcc.dbf KyoCur.dbf KyoVpr.dbf KyoPyr.dbf KyoVob.dbf KyoPre.dbf KyoImp.dbf
  KyoV1u.dbf KyoSum.dbf KyoTab.dbf KyoDic.dbf KyoMem.ini)
list(TRANSFORM _kyo_template_files PREPEND ${KYO_PROGRAM_DIR}/ OUTPUT_VARIABLE _kyo_template_outputs)
add_custom_command(
  OUTPUT ${_kyo_template_outputs}
  COMMAND kyo-templates ${KYO_PROGRAM_DIR}
  DEPENDS kyo-templates
  COMMENT "Writing the table templates and the field dictionary into the program folder"
  VERBATIM)
add_custom_target(kyo_templates ALL DEPENDS ${_kyo_template_outputs})
