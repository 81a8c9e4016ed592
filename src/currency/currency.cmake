# Currencies and exchange rates: the currency list, the rate lookup and its
# index, the currency table's rules and the currencies window's logic.
target_sources(kyo_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Currencies.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CurrencyEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CurrencyHooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CurrencyHold.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CurrencyRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CurrencyUsage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RateIndex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RateWalk.cpp
)
