# One place for the warning set every KYO target builds with.
add_library(kyo_warnings INTERFACE)
target_compile_options(kyo_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Werror)
target_compile_definitions(kyo_warnings INTERFACE
  QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER)
