#pragma once

#include <QString>

namespace kyo::users
{

// The eight-digit code of a user's entry in the project header: the salt
// (0 to 999), every character of the project title weighted by its position,
// then every character of the text folded in base 256 modulo 0x7FFFFF, plus
// 10000000. Characters count by their Windows-1252 code (0 to 255); the
// project title takes part, so the codes of one project fit no other.
QString PasswordCode(int salt, const QString& projectTitle, const QString& text);

// The text that is coded for a user: the level digit, "x", the password as
// typed and the user name padded with spaces to 15 characters.
QString passwordText(int level, const QString& password, const QString& userName);

// A used user slot of the header (27 characters): the name padded to 15, the
// level digit, the salt as three digits and the password code.
QString userEntry(const QString& userName, int level, int salt, const QString& projectTitle, const QString& password);

// The next salt after a stored code: the code read as a number, mod 1000.
int nextSalt(const QString& code);

} // namespace kyo::users
