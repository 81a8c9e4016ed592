#include "lists/PayerRewrite.h"
#include "core/EngineMessages.h"

#include "engine/AtomicFile.h"
#include "engine/EngineError.h"
#include "engine/Folder.h"
#include "engine/Query.h"
#include "engine/RecordScan.h"
#include "store/ProjectFiles.h"

#include <QFile>
#include <memory>
#include <vector>

namespace kyo::lists
{

namespace
{

// Payers/payees first ('P' sorts after 'D', hence the descending letter),
// each list by its code.
constexpr const char* kListOrder = "SELECT * FROM KyoPyr WHERE PyrSer='P' or PyrSer='D' ORDER BY PyrSer DESC, PyrCod";

// The records of the query, as stored, into the new file.
void copyRows(engine::Query& rows, engine::DbfFile& out)
{
    engine::RecordAppender appender(out);
    std::unique_ptr<engine::StoredRecord> stored;
    for (rows.first(); !rows.eof(); rows.next()) {
        engine::DbfFile* source = rows.sourceFile();
        if (source && rows.sourceRecord() >= 0 && source->recordLength() == out.recordLength()) {
            // stored bytes: no code-page round trip, bytes KYO does not read survive
            if (!stored || &stored->file() != source)
                stored = std::make_unique<engine::StoredRecord>(*source);
            appender.add(stored->read(static_cast<std::uint32_t>(rows.sourceRecord())).data());
        } else {
            engine::NewRecord record = appender.add();
            for (int f = 0; f < out.fieldCount() && f < rows.fieldCount(); ++f)
                record.set(f, rows.value(f));
        }
    }
    appender.flush();
    out.sync();
}

} // namespace

RewriteResult rewritePayerTable(const QString& folder)
{
    const QString projectFolder = engine::Folder(folder).path();
    const QString path = store::projectFile(folder, store::ProjectFile::Payers);

    // Held exclusively until the new table is in place: nobody may write into
    // the old one after it was read.
    std::unique_ptr<engine::DbfFile> held;
    try {
        held = engine::DbfFile::open(path, engine::OpenMode::Exclusive);
    } catch (const engine::EngineError& e) {
        if (QFile::exists(path))
            return { RewriteOutcome::Busy, platform::engineReason(e.message()) };
        return { RewriteOutcome::Failed, platform::engineReason(e.message()) };
    }

    const QString written = engine::AtomicFile::besideName(path);
    try {
        engine::DbfFile::create(written, held->fields(), held->codePage().number());
        {
            engine::Query rows(QStringLiteral("QryPyr"));
            rows.setFolder(projectFolder);
            rows.setSql(QString::fromLatin1(kListOrder));
            rows.open();
            auto out = engine::DbfFile::open(written, engine::OpenMode::Exclusive);
            copyRows(rows, *out);
        }
        engine::AtomicFile::commit(written, path);
    } catch (const engine::EngineError& e) {
        QFile::remove(written);
        return { RewriteOutcome::Failed, platform::engineReason(e.message()) };
    }
    return {};
}

} // namespace kyo::lists
