# The local SQL layer: SQLite virtual tables over the dBase files of a
# folder, the dialect translation, queries and table filters.
target_sources(kyo_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ConditionTerms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DateText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DbfModule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Dialect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialectShape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DirectScan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NavigableResult.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Query.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RawPredicate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RowSet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SortKey.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Tokenizer.cpp
)
