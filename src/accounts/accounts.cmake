# The chart of accounts: the account record rules and the series editor's
# logic, and the number pictures the grids and totals format with.
target_sources(kyo_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AccountRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AccountUsage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BudgetTotals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MatchCode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SeriesEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/NumberFormat.cpp
)
