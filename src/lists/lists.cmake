# The payer/payee and description lists: the record rules on TblPyr and the
# rewrite of KyoPyr.dbf in list order.
target_sources(kyo_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PayerList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PayerRewrite.cpp
)
