#pragma once

#include <QString>
#include <stdexcept>

// Marks an engine message for the catalog; the windows translate it when
// they show it (core/EngineMessages).
#ifndef N_
#define N_(text) text
#endif

namespace kyo::engine {

// Every failure of the table engine: a file that cannot be opened or read, a
// value that does not fit, an SQL statement SQLite refuses. Carries the file
// and the statement so a window or a log can say exactly what went wrong.
class EngineError : public std::runtime_error {
public:
    // What kind of failure it is, as far as a user can act on it: another
    // copy holds the table, the file is no table KYO can read, or anything else.
    enum class Kind { Other, Locked, Unreadable };

    EngineError(const QString& message, const QString& file = {}, const QString& statement = {},
        Kind kind = Kind::Other);

    const QString& message() const { return message_; }
    const QString& file() const { return file_; }
    const QString& statement() const { return statement_; }
    Kind kind() const { return kind_; }

private:
    QString message_;
    QString file_;
    QString statement_;
    Kind kind_ = Kind::Other;
};

// Thrown by a record event to cancel the operation it guards, silently: the
// rule has already told the user (or chose not to).
class Abort {};

} // namespace kyo::engine
