# kyo_gui: the windows and the platform services behind them (Widgets,
# PrintSupport, Multimedia), and the kyo executable on top.
find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport Multimedia)

add_library(kyo_gui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/app/CommandRouter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app/GuiShell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app/KyoApplication.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app/StatusBarPanels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app/TFrmAll.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app/TFrmAllCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app/TFrmHlp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform/Calculator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform/DesktopWeb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform/HelpContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform/PrinterSetup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform/QtDialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform/QtTones.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform/TerminationSignals.cpp
)
set_target_properties(kyo_gui PROPERTIES AUTOMOC ON)
target_include_directories(kyo_gui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kyo_gui
  PUBLIC kyo_core Qt6::Widgets Qt6::PrintSupport Qt6::Multimedia
  PRIVATE kyo_warnings)

add_executable(kyo ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(kyo PRIVATE kyo_gui kyo_warnings)

# The help pages, one folder per language, beside the catalogs in the
# program folder; copied again whenever a page changes.
foreach(lang EN DE)
  file(GLOB kyo_help_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/help/${lang}/*.htm ${CMAKE_SOURCE_DIR}/help/${lang}/*.css)
  set(kyo_help_outputs)
  foreach(page ${kyo_help_pages})
    get_filename_component(page_name ${page} NAME)
    set(out ${KYO_PROGRAM_DIR}/locale/${lang}/help/${page_name})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page} ${out}
      DEPENDS ${page}
      COMMENT "Help page ${lang}/${page_name}"
      VERBATIM)
    list(APPEND kyo_help_outputs ${out})
  endforeach()
  add_custom_target(kyo_help_${lang} ALL DEPENDS ${kyo_help_outputs})
  add_dependencies(kyo kyo_help_${lang})
endforeach()
