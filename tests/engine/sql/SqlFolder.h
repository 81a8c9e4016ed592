#pragma once

#include "../TestFolder.h"

#include "engine/DbfFile.h"
#include "engine/Query.h"

#include <QStringList>
#include <map>
#include <vector>

namespace kyo::test
{

// A temporary project folder with small tables made in code, and the rows a
// statement gives as "a|b|c" lines (NULL for null, dates as YYYY-MM-DD,
// logical values as T/F).
class SqlFolder
{
public:
    using Params = std::map<QString, engine::Value>;

    QString path() const { return dir.path(); }
    QString file(const QString& name) const { return dir.file(name); }

    void create(const QString& name, const engine::FieldList& fields,
        const std::vector<std::vector<engine::Value>>& rows = {}, int codePage = 1252) const
    {
        engine::DbfFile::create(dir.file(name), fields, codePage);
        auto f = engine::DbfFile::open(dir.file(name));
        std::vector<char> rec(static_cast<size_t>(f->recordLength()));
        for (const auto& row : rows) {
            f->blankRecord(rec.data());
            for (size_t i = 0; i < row.size(); ++i)
                f->setValue(rec.data(), static_cast<int>(i), row[i]);
            f->append(rec.data());
        }
    }

    static QString text(const engine::Value& v)
    {
        if (v.isNull())
            return QStringLiteral("NULL");
        if (v.isFloat())
            return QString::number(v.toDouble(), 'g', 15);
        return v.toString();
    }

    static QStringList rowsOf(engine::Dataset& q)
    {
        QStringList out;
        for (q.first(); !q.eof(); q.next()) {
            QStringList cells;
            for (int i = 0; i < q.fieldCount(); ++i)
                cells << text(q.value(i));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    QStringList rows(const QString& sql, const Params& params = {}) const
    {
        engine::Query q;
        q.setFolder(path());
        q.setSql(sql);
        for (const auto& [name, value] : params)
            q.setParam(name, value);
        q.open();
        return rowsOf(q);
    }

    int exec(const QString& sql, const Params& params = {}) const
    {
        engine::Query q;
        q.setFolder(path());
        q.setSql(sql);
        for (const auto& [name, value] : params)
            q.setParam(name, value);
        return q.exec();
    }

    // The live records of a table as the file layer reads them.
    QStringList records(const QString& name) const
    {
        auto f = engine::DbfFile::open(dir.file(name));
        QStringList out;
        std::vector<char> rec(static_cast<size_t>(f->recordLength()));
        for (std::uint32_t n = 0; n < f->recordCount(); ++n) {
            f->readRecord(n, rec.data());
            if (rec[0] == '*')
                continue;
            QStringList cells;
            for (int i = 0; i < f->fieldCount(); ++i)
                cells << text(f->value(rec.data(), i));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    TestFolder dir;
};

inline QStringList lines(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* i : items)
        out << QString::fromUtf8(i);
    return out;
}

} // namespace kyo::test
