# One place for the warning set every KYO target builds with. Warnings are
# errors where KYO itself is developed (./test and CI turn KYO_WERROR on); a
# packager's build with another compiler version only reports them.
option(KYO_WERROR "Treat compiler warnings as errors" OFF)

add_library(kyo_warnings INTERFACE)
target_compile_options(kyo_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow)
if(KYO_WERROR)
  target_compile_options(kyo_warnings INTERFACE -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # gcc's flow analysis at -O2 and above reports std::variant and
    # std::optional members inlined from Qt and GoogleTest as possibly
    # uninitialized where they cannot be; it stays a warning.
    target_compile_options(kyo_warnings INTERFACE -Wno-error=maybe-uninitialized)
  endif()
endif()
target_compile_definitions(kyo_warnings INTERFACE
  QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER)
