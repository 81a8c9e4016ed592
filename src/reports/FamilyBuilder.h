#pragma once

#include "core/StepBuilder.h"
#include "engine/Value.h"
#include "definition/ReportDefinition.h"
#include "reports/ReportRun.h"

#include <QString>
#include <memory>
#include <vector>

namespace kyo::engine {
class DbfFile;
class RecordAppender;
}

namespace kyo::reports {

class ReportRun;
struct RunContext;

// The base of the report families' builders (app::StepBuilder): the run,
// what it reads and the definition, at hand for every step. A family's
// entry point (buildVoucherReport, ...) makes its builder and calls
// build(); ReportBuilders.cpp registers the entry points with the run.
class FamilyBuilder : public app::StepBuilder {
protected:
    explicit FamilyBuilder(ReportRun& run);

    // "Preview : " and the family's title, the caption of the preview.
    QString previewCaption() const;
    // The user's short date format with the year in full ("dd.MM.yyyy"
    // when there is none), as the reports print dates.
    QString fullYearDateFormat() const;

    ReportRun& run_;
    RunContext& ctx_;
    const definition::ReportDefinition def_;
    const QString folder_; // the project folder
};

// Writes the printed lines of a report into its output table block by
// block (engine::RecordAppender), each line from a row buffer (field i
// from entry i) as ReportRun::AppendRow writes it, leaving the buffer empty:
// one append of a record per line would cost more than the whole report.
// flush() writes what is left; lines not flushed are not written.
class RowWriter {
public:
    RowWriter(engine::DbfFile& file, RowBuffer& row);
    ~RowWriter();

    // Appends a line from the row buffer.
    void write();
    void flush();

private:
    std::unique_ptr<engine::RecordAppender> appender_;
    RowBuffer& row_;
};

} // namespace kyo::reports
