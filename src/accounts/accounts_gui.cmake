# The Qt model over a table object and its grid, shared by every grid of
# KYO, and the series editor's window.
target_sources(kyo_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../platform/TableModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/DbGrid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AccountsInstall.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TFrmAcc.cpp
)
