# The users window TFrmPas and the function that installs it.
target_sources(kyo_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/InstallUsers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TFrmPas.cpp
)
