# The voucher window, Qt printing and the subsystem's installation.
target_sources(kyo_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/InstallVouchers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QtPrintService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TFrmVou.cpp
)
