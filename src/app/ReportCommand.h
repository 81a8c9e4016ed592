#pragma once

#include "cli/CommandLine.h"
#include "reports/ReportRun.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kyo::app {

// kyo --report FOLDER --user NAME (--definition TEXT | --predefined LETTER | --listing NAME)
//     [--from YYYY-MM-DD --until YYYY-MM-DD] (--pdf FILE | --csv FILE | --xlsx FILE)
// NAME: accounts, lists, currencies, predefined or imports.
// What the command line asks for.
struct ReportRequest {
    QString folder;
    QString user;
    QString password; // from KYO_PASSWORD or the terminal, never an argument
    QString definition;
    QChar predefined;
    int listing = 0; // 1 to 5: a listing instead of a report
    std::optional<QDate> from, until;
    enum class Format { Pdf, Csv, Xlsx } format = Format::Pdf;
    QString output;
    // what the run is doing, for a progress line; may be called on the
    // calculating threads
    std::function<void(const QString& text)> progress;
};

// The request of a parsed --report command line; an error text when its
// values do not make one (the password is left for the caller to fill).
std::optional<ReportRequest> reportRequest(const cli::Invocation& call, QString* error);
// The same from the arguments after the program's name, read by kyo's own
// command line.
std::optional<ReportRequest> parseReportArguments(const QStringList& arguments, QString* error);

// Runs the report without a window through the same opening, login, level
// rules, definition checks and builders as the program (reportBuilders();
// tests add builders of their own through addBuilders). The
// result is the exit status: 0 on success; 1 with the one-line message in
// error. Nothing is written to the output file on failure; a batch writes
// its n-th report (n > 1) beside it as NAME-n.EXT.
int runReportCommand(const QString& programFolder, const ReportRequest& request, QString* error,
    const std::function<void(reports::ReportBuilders&)>& addBuilders = {});

// The terminal front end: reads the request, the password, runs, prints
// the message. Returns the exit status (2 for values that make no sense).
int reportOnTerminal(const QString& programFolder, const cli::Invocation& call);

} // namespace kyo::app
