#include "reports/ReportBuilder.h"

#include "core/AppState.h"
#include "core/Translation.h"
#include "engine/DbfFile.h"
#include "reports/ReportRun.h"

#include <algorithm>

namespace kyo::reports {

ReportBuilder::ReportBuilder(ReportRun& run)
    : run_(run), ctx_(run.context()), def_(run.def()), folder_(ctx_.app.projectFolder)
{
}

QString ReportBuilder::previewCaption() const
{
    return kyo::tr(N_("Preview")) + QStringLiteral(" : ") + run_.ReportTitle();
}

QString ReportBuilder::fullYearDateFormat() const
{
    QString format = ctx_.app.dateFormats.shortFormat;
    if (format.isEmpty())
        return QStringLiteral("dd.MM.yyyy");
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

RowWriter::RowWriter(engine::DbfFile& file, std::vector<engine::Value>& row) : file_(file), row_(row) {}

void RowWriter::write()
{
    const std::size_t length = std::size_t(file_.recordLength());
    block_.resize((count_ + 1) * length);
    char* record = block_.data() + count_ * length;
    file_.blankRecord(record);
    const int n = std::min<int>(file_.fieldCount(), int(row_.size()));
    for (int i = 0; i < n; ++i) {
        engine::Value& v = row_[std::size_t(i)];
        if (!v.isNull())
            file_.setValue(record, i, v);
        v = engine::Value();
    }
    if (++count_ == kBlock)
        flush();
}

void RowWriter::flush()
{
    if (count_ > 0)
        file_.append(block_.data(), count_);
    count_ = 0;
}

} // namespace kyo::reports
