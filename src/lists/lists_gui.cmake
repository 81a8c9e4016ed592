# The list window for payers/payees and descriptions.
target_sources(kyo_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TFrmPyr.cpp
)
