# kyo_core: the application's logic without windows. Later subsystems add
# their sources with target_sources(kyo_core PRIVATE ...).
find_package(Qt6 REQUIRED COMPONENTS Core Gui)

add_library(kyo_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/app/CommandTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app/DateFormats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app/IniFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app/MenuRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app/Periods.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app/Settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app/StartSequence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app/Translation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform/Dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform/ScriptedDialogs.cpp
)
target_include_directories(kyo_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kyo_core PUBLIC kyo_engine Qt6::Core Qt6::Gui PRIVATE kyo_warnings)

# The message catalogs and the first-run seed of the program folder.
include(${CMAKE_SOURCE_DIR}/po/Catalogs.cmake)
add_dependencies(kyo_core kyo_catalogs)
