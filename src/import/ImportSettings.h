#pragma once

#include <QDate>
#include <QString>
#include <vector>

namespace kyo::engine
{
class DbfFile;
}

namespace kyo::import
{

// The actions of a series: kept, replaced by one expense account, dropped.
enum class SeriesAction : char { Copy = '0', Specify = '1', Ignore = '2' };

// The thirteen values one import run works on; the same as a row of the
// import history KyoImp.dbf, field by field.
struct ImportSettings {
    QString actions = QStringLiteral("02222"); // IMPACT: one SeriesAction per series
    QString levels = QStringLiteral("00000"); // IMPLEV: the deepest level kept per Copy series
    bool summarize = false; // IMPSUM
    QString sourceFirst; // IMPVS0
    QString sourceLast; // IMPVS1
    QString targetFirst; // IMPVT0
    QString targetLast; // IMPVT1
    QString account; // IMPACC: the expense account of the Specify series
    QDate date; // IMPDAT
    QString source; // IMPSRC: the source folder
    QString project; // IMPPRJ: the source's h_Fosc
    int sequence = 0; // IMPSEQ
    QString tag; // TAGFLD: the selection mark of a scratch row

    SeriesAction action(int series) const;
    void setAction(int series, SeriesAction action);
    int level(int series) const;
    void setLevel(int series, int level);
    // The series whose action is Specify, -1 when none is.
    int specifiedSeries() const;

    // Reads and writes a record of a table of the import history's layout,
    // field by field name (a table without a field keeps its default).
    static ImportSettings fromRecord(const engine::DbfFile& file, const char* record);
    void toRecord(const engine::DbfFile& file, char* record) const;
};

// The selection mark of an import row.
inline const QChar kTagMark = QChar(0xBB);

// Every row of a history table in stored order (deleted rows skipped).
// EngineError when the table cannot be read.
std::vector<ImportSettings> readHistory(const QString& path);
std::vector<ImportSettings> readHistory(engine::DbfFile& file);

} // namespace kyo::import
