#pragma once

#include <QString>

namespace kyo::engine
{
class EngineError;
}

namespace kyo::platform
{

// An engine failure as the user is told of it (Dialogs::engineError shows it): a text in the user's language
// and in the system's words, and the technical account for a "Details" button.
struct UserMessage {
    QString text;
    QString details;
};

// What a table of the project is for, in the user's words ("accounts",
// "currencies"); the file's own name for a table KYO does not know.
QString tablePurpose(const QString& file);

// A table held by another copy of KYO is "Another user is editing" and the
// table's purpose, with "Try later"; a file that is no table KYO can read
// names it and says so; anything else names the table that failed. The
// engine's own text, the file and the statement go to the details.
UserMessage userMessage(const engine::EngineError& error);

// The engine's own account of a failure in the user's language: the engine
// marks its texts for the catalog; a text that ends in a detail of the
// system ("write failed: No space left on device") is translated up to the
// colon. A text the catalog does not know stays as it is.
QString engineReason(const QString& message);
// The same for an error, with the file it names.
QString engineReason(const engine::EngineError& error);

} // namespace kyo::platform
