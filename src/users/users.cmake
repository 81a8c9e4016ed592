# Users and access: the user entries of the project header, their password
# check, and the rules of the login and users window. PasswordCode.cpp, the
# older code, is compiled with the store (the sample project writes it).
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET GLOBAL libsodium)

target_sources(kyo_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PasswordForm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserEntry.cpp
)
target_link_libraries(kyo_core PRIVATE PkgConfig::SODIUM)
