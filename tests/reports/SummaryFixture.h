#pragma once

#include "RunFixture.h"
#include "support/GuiApplication.h"

#include "currency/Currencies.h"
#include "engine/Table.h"
#include "reports/ReportBuilders.h"
#include "reports/SummaryReport.h"
#include "reports/TFrmQ1S.h"
#include "store/ProjectHeader.h"

#include <cmath>
#include <map>

namespace kyo::test {

inline void guiApp()
{
    guiApplication();
}

// One line of the summary output table.
struct SummaryLine {
    QString code, type, tag, description, currency;
    double column1 = 0, column2 = 0, budget = 0;
};

// What a test knows of an account, read from the project's accounts table.
struct KnownAccount {
    QChar series, type;
    QString code, sub, description, currency;
    int level = 0;
    double budget = 0;
};

// The sample project with its currencies loaded and the summary builder on
// a layout of the test's own, so its expressions can be read afterwards.
struct SummaryFixture : RunFixture {
    currency::Currencies currencies { dm->TblCur, session->header.currency };
    reports::TFrmQ1S layout;

    explicit SummaryFixture(int vouchers = 300) : RunFixture(vouchers)
    {
        guiApp();
        currencies.LoadCurList();
        deliverTo(output);
        dialogs.acceptPlainBoxes(true);
    }

    // Makes the run again delivering to out, with the summary builder on the
    // fixture's layout.
    void deliverTo(reports::ReportOutput& out)
    {
        reports::ReportBuilders builders = reports::reportBuilders();
        for (QChar c : QStringLiteral("SALOE"))
            builders[c] = [this](reports::ReportRun& r) { reports::buildSummaryReport(r, layout); };
        makeRun(std::move(builders), &out, &currencies);
        dialogs.acceptPlainBoxes(true);
    }

    std::vector<SummaryLine> lines()
    {
        std::vector<SummaryLine> out;
        engine::Table t;
        t.setFolder(demo);
        t.setFileName(QStringLiteral("Nix1.dbf"));
        t.open();
        for (t.first(); !t.eof(); t.next())
            out.push_back({ t.value(0).toString().trimmed(), t.value(1).toString().trimmed(),
                t.value(2).toString().trimmed(), t.value(3).toString().trimmed(), t.value(4).toString().trimmed(),
                t.value(5).toDouble(), t.value(6).toDouble(), t.value(7).toDouble() });
        t.close();
        return out;
    }

    std::vector<KnownAccount> accounts()
    {
        std::vector<KnownAccount> out;
        engine::Table t;
        t.setFolder(demo);
        t.setFileName(QStringLiteral("KyoAcc.dbf"));
        t.open();
        for (t.first(); !t.eof(); t.next()) {
            KnownAccount a;
            a.series = t.value(0).toString().at(0);
            a.type = t.value(1).toString().at(0);
            a.code = t.value(3).toString().trimmed();
            a.sub = t.value(4).toString().trimmed();
            a.level = int(t.value(5).toInt());
            a.description = t.value(6).toString().trimmed();
            a.currency = t.value(7).toString().trimmed();
            a.budget = t.value(8).toDouble();
            out.push_back(a);
        }
        t.close();
        return out;
    }

    // Credits minus debits per account code of a series over the vouchers of
    // both voucher tables dated first..last; convert(voucher currency,
    // account currency, value date) gives the factor, or a negative number
    // for a voucher that does not count.
    template <typename Convert>
    std::map<QString, long double> movement(int series, QDate first, QDate last, bool byValue,
        const std::map<QString, QString>& currencyOf, Convert convert)
    {
        std::map<QString, long double> sums;
        for (const char* file : { "KyoVob.dbf", "KyoVou.dbf" }) {
            engine::Table t;
            t.setFolder(demo);
            t.setFileName(QString::fromLatin1(file));
            t.open();
            const int fWhen = t.fieldIndex(byValue ? u"VOUVAL" : u"VOUDAT");
            const int fVal = t.fieldIndex(u"VOUVAL");
            const int fCur = t.fieldIndex(u"VOUCUR");
            const int fAmt = t.fieldIndex(u"VOUAMT");
            const int fDeb = t.fieldIndex(QStringLiteral("VOUA%1D").arg(series));
            const int fCre = t.fieldIndex(QStringLiteral("VOUA%1C").arg(series));
            for (t.first(); !t.eof(); t.next()) {
                const QDate when = t.value(fWhen).toDate();
                if (!when.isValid() || when < first || when > last)
                    continue;
                const QString cur = t.value(fCur).toString().trimmed();
                const double amount = t.value(fAmt).toDouble();
                const QDate value = t.value(fVal).toDate();
                for (const auto& [field, sign] : { std::pair { fDeb, -1 }, std::pair { fCre, 1 } }) {
                    const QString code = t.value(field).toString().trimmed();
                    const auto acc = currencyOf.find(code);
                    if (acc == currencyOf.end())
                        continue;
                    const long double factor = convert(cur, acc->second, value);
                    if (factor < 0)
                        continue;
                    sums[code] += sign * amount * factor;
                }
            }
            t.close();
        }
        return sums;
    }
};

inline double units(long double v)
{
    return double(std::llround(v * 10000.0L)) / 10000.0;
}

} // namespace kyo::test
