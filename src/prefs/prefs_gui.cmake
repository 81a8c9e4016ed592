# The preferences window.
target_sources(kyo_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TFrmPrf.cpp
)
