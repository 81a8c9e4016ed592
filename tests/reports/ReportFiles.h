#pragma once

#include "RunFixture.h"
#include "support/GuiApplication.h"
#include "reportengine/PagePainter.h"


namespace kyo::test {

// Writes every report that reaches it to a PDF file (out-1.pdf, out-2.pdf,
// ... in the folder) and remembers it as RecordingOutput does.
struct PdfOutput : RecordingOutput {
    QString folder;
    std::vector<QString> files;
    bool deliver(reportengine::Report& report, reportengine::PreparedReport& prepared, const QString& caption,
        int mode) override
    {
        RecordingOutput::deliver(report, prepared, caption, mode);
        files.push_back(folder + QStringLiteral("/out-%1.pdf").arg(files.size() + 1));
        QString error;
        EXPECT_TRUE(reportengine::writePdf(prepared, files.back(), &error)) << error.toStdString();
        return true;
    }
};

// The rows of a scratch table of the project, each field's text joined by
// '|' for the fields named.
inline QStringList scratchRows(const QString& folder, const QString& table, const QStringList& fields)
{
    engine::Table t;
    t.setFolder(folder);
    t.setFileName(table);
    t.open();
    QStringList rows;
    for (t.first(); !t.eof(); t.next()) {
        QStringList parts;
        for (const QString& name : fields)
            parts << t.field(name).asString().trimmed();
        rows << parts.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace kyo::test
