# Voucher entry, numbering, the print-out and the print queue (no widgets).
target_sources(kyo_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/VoucherEntry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VoucherNumbering.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VoucherPrinting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VoucherPrintout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VoucherRules.cpp
)
