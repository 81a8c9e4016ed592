#pragma once

#include <QString>
#include <optional>

namespace kyo::users
{

// A project has five user slots, h_Pas1 to h_Pas5 of the header. A used slot
// starts with the user name padded with spaces to 15 characters and the
// level digit; the users list, the level rules and any reader of the header
// look at these 16 characters only. What follows proves the password:
//
//   stored form  "$" + an Argon2id string (libsodium's crypto_pwhash_str)
//                of the level digit, "x", the password, the padded name and
//                the project title, so a slot fits only its own project,
//                name and level: editing the level digit breaks the login
//                instead of raising the level.
//   older form   the salt as three digits and the eight-digit PasswordCode
//                (27 characters in all); still admitted, and rewritten in
//                the stored form after its first login.
inline constexpr int kUserSlots = 5;
inline constexpr int kUserNameWidth = 15;
inline constexpr int kHighestLevel = 5;
inline constexpr int kLegacyEntryLength = 27;

enum class EntryForm {
    Free, // an empty slot
    Stored, // the Argon2id form
    Legacy, // the 27-character salt and code
    Damaged, // anything else: shown in the list, never admitted
};

EntryForm entryForm(const QString& entry);

// The name, characters 1 to 15 without the padding.
QString entryName(const QString& entry);
// The level digit, character 16, as a number; 0 when it is not a digit.
int entryLevel(const QString& entry);
// The line of the users list: the slot number, ". " and the first 16
// characters of the entry (the padded name and the level).
QString entryListLine(int slot, const QString& entry);
// The name as a slot holds it: trimmed, at most 15 characters, padded with
// spaces to 15.
QString paddedName(const QString& userName);

// A used slot in the stored form for the name, the level (1 to 5) and the
// password; two calls with the same values give different entries (the hash
// has a random salt of its own). nullopt when the hash cannot be made (the
// memory it needs is not available).
std::optional<QString> storedEntry(
    const QString& userName, int level, const QString& password, const QString& projectTitle);

// An entry that checkPassword admitted with this password, written again in
// the stored form with its name and level exactly as they stand. nullopt when
// the hash cannot be made.
std::optional<QString> upgradedEntry(const QString& entry, const QString& password, const QString& projectTitle);

// Takes as long as checking a password of the stored form, so that a name no
// slot holds is not told apart by how soon the login answers.
void spendCheckTime();

enum class PasswordCheck {
    Refused,
    Admitted,
    // Admitted by an entry that should be written again in the stored form
    // (the older form, or a hash made with weaker limits than today's).
    AdmittedUpgrade,
};

// Whether the password opens the entry of this project. The name is not
// compared here; a free or damaged entry admits nothing.
PasswordCheck checkPassword(const QString& entry, const QString& password, const QString& projectTitle);

} // namespace kyo::users
