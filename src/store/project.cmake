# The project list, the project header and its older form.
target_sources(kyo_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LegacyHeader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectFolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectHeader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectPicker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScratchFolder.cpp
)
