#pragma once

#include "charts/ChartFigures.h"
#include "cli/CommandLine.h"
#include "charts/ChartOutput.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace kyo::app
{

// kyo --chart FOLDER --user NAME --kind budget|balances|rates
//     [--definition TEXT | --predefined LETTER] [--accounts CODES] [--stacked]
//     [--from YYYY-MM-DD --until YYYY-MM-DD] (--pdf|--svg|--csv|--xlsx FILE)
struct ChartCommandRequest {
    QString folder;
    QString user;
    QString password; // from KYO_PASSWORD or the terminal, never an argument
    charts::ChartKind kind = charts::ChartKind::Budget;
    QString definition;
    QChar predefined;
    QStringList codes;
    bool stacked = false;
    std::optional<QDate> from, until;
    charts::ChartFormat format = charts::ChartFormat::Pdf;
    QString output;
};

// The request of a parsed --chart command line; an error text when its
// values do not make one (the password is left for the caller to fill).
std::optional<ChartCommandRequest> chartRequest(const cli::Invocation& call, QString* error);

// Opens the project through the same opening and login as the program,
// computes the chart and writes the file. 0 on success; 1 with a one-line
// message in error.
int runChartCommand(const QString& programFolder, const ChartCommandRequest& request, QString* error);

// The terminal front end: reads the request and the password, runs, prints
// the message. Returns the exit status.
int chartOnTerminal(const cli::Invocation& call, const QString& programFolder);

} // namespace kyo::app
