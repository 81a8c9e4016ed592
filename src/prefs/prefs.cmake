# The user preferences: the program-wide choices and the open project's
# choices, with their rules.
target_sources(kyo_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PreferenceRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Preferences.cpp
)
