# The project store's windows.
target_sources(kyo_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/StoreModule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TFrmPrj.cpp
)
