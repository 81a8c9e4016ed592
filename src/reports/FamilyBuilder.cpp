#include "reports/FamilyBuilder.h"

#include "core/AppState.h"
#include "core/Translation.h"
#include "engine/RecordScan.h"
#include "reports/ReportRun.h"

#include <algorithm>

namespace kyo::reports {

FamilyBuilder::FamilyBuilder(ReportRun& run)
    : run_(run), ctx_(run.context()), def_(run.def()), folder_(ctx_.app.projectFolder)
{
}

QString FamilyBuilder::previewCaption() const
{
    return kyo::tr(N_("Preview")) + QStringLiteral(" : ") + run_.ReportTitle();
}

QString FamilyBuilder::fullYearDateFormat() const
{
    QString format = ctx_.app.dateFormats.shortFormat;
    if (format.isEmpty())
        return QStringLiteral("dd.MM.yyyy");
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

RowWriter::RowWriter(engine::DbfFile& file, RowBuffer& row)
    : appender_(std::make_unique<engine::RecordAppender>(file)), row_(row)
{
}

RowWriter::~RowWriter()
{
    // what was not flushed is not written: a writer ends without a write
    // of its own, so an error cannot escape it
    appender_->discard();
}

void RowWriter::write()
{
    engine::NewRecord record = appender_->add();
    const int n = std::min<int>(appender_->file().fieldCount(), int(row_.size()));
    for (int i = 0; i < n; ++i) {
        engine::Value& v = row_[std::size_t(i)];
        if (!v.isNull())
            record.set(i, v);
        v = engine::Value();
    }
}

void RowWriter::flush()
{
    appender_->flush();
}

} // namespace kyo::reports
