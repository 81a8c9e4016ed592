# The currencies window and the subsystem's installation into the program.
target_sources(kyo_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/InstallCurrencies.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TFrmCur.cpp
)
