#pragma once

#include "engine/Table.h"

#include <QDate>
#include <QString>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace kyo::test {

// The sample project's accounts and vouchers as the test reads them itself.
struct Books {
    struct Acc {
        QString type, sub, description;
    };
    std::map<std::pair<QChar, QString>, Acc> accounts; // (series, code)
    struct Voucher {
        QDate date;
        QString currency;
        double amount;
        std::array<QString, 5> debit, credit;
    };
    std::vector<Voucher> vouchers;

    explicit Books(const QString& folder)
    {
        engine::Table acc;
        acc.setFolder(folder);
        acc.setFileName(QStringLiteral("KyoAcc.dbf"));
        acc.open();
        for (acc.first(); !acc.eof(); acc.next())
            accounts.insert({ { acc.field(u"ACCSER").asString().at(0), acc.field(u"ACCCOD").asString().trimmed() },
                { acc.field(u"ACCTYP").asString().trimmed(), acc.field(u"ACCSUB").asString().trimmed(),
                    acc.field(u"ACCDES").asString().trimmed() } });
        for (const char* name : { "KyoVob.dbf", "KyoVou.dbf" }) {
            engine::Table t;
            t.setFolder(folder);
            t.setFileName(QString::fromLatin1(name));
            t.open();
            for (t.first(); !t.eof(); t.next()) {
                Voucher v { t.field(u"VOUDAT").asDate(), t.field(u"VOUCUR").asString().trimmed(),
                    t.field(u"VOUAMT").asFloat(), {}, {} };
                for (int s = 0; s < 5; ++s) {
                    v.debit[std::size_t(s)] = t.field(QStringLiteral("VOUA%1D").arg(s)).asString().trimmed();
                    v.credit[std::size_t(s)] = t.field(QStringLiteral("VOUA%1C").arg(s)).asString().trimmed();
                }
                vouchers.push_back(v);
            }
        }
    }
    int depth(QChar series, QString code) const
    {
        int links = 0;
        for (auto it = accounts.find({ series, code }); it != accounts.end() && !it->second.sub.isEmpty();
             it = accounts.find({ series, it->second.sub }))
            ++links;
        return links;
    }
    bool selected(QChar series, const QString& code, const QString& type, int limit) const
    {
        const auto it = accounts.find({ series, code });
        return it != accounts.end() && it->second.type == type && depth(series, code) <= limit;
    }
    QString rolledUp(QChar series, QString code, int limit) const
    {
        while (depth(series, code) > limit)
            code = accounts.at({ series, code }).sub;
        return code;
    }
    QString codeOf(QChar series, const QString& description, const QString& type) const
    {
        for (const auto& [key, a] : accounts)
            if (key.first == series && a.description == description && a.type == type)
                return key.second;
        return {};
    }

    // Cells in cents by (row, column), "{Row}" and "{Col}" for the totals:
    // an entry for the credit accounts and one of the other sign for the
    // debit accounts of both series.
    std::map<std::pair<QString, QString>, std::int64_t> crosstab(QChar q, QChar h, const QString& type, int levelV,
        int levelH, const QString& currency, QDate from, QDate until) const
    {
        std::map<std::pair<QString, QString>, std::int64_t> cells;
        const int creditSign = type == QLatin1String("I") ? -1 : 1;
        for (const Voucher& v : vouchers) {
            if (v.date < from || v.date > until || v.currency != currency)
                continue;
            const std::int64_t c = std::llround(v.amount * 100);
            for (int side = 0; side < 2; ++side) {
                const auto& accs = side == 0 ? v.credit : v.debit;
                const QString row = rolledUp(q, accs[std::size_t(q.digitValue())], levelV);
                const QString col = rolledUp(h, accs[std::size_t(h.digitValue())], levelH);
                if (!selected(q, row, type, levelV) || !selected(h, col, type, levelH))
                    continue;
                const std::int64_t amount = (side == 0 ? creditSign : -creditSign) * c;
                cells[{ row, col }] += amount;
                cells[{ row, QStringLiteral("{Row}") }] += amount;
                cells[{ QStringLiteral("{Col}"), col }] += amount;
                cells[{ QStringLiteral("{Col}"), QStringLiteral("{Row}") }] += amount;
            }
        }
        return cells;
    }
};

} // namespace kyo::test
