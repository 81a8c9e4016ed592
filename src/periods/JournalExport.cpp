#include "periods/JournalExport.h"

#include "core/OutputFile.h"
#include "core/Translation.h"
#include "currency/Currencies.h"
#include "engine/EngineError.h"
#include "engine/FolderPath.h"
#include "engine/Table.h"
#include "engine/TextCase.h"
#include "store/ProjectFiles.h"
#include "store/ProjectHeader.h"
#include "store/ProjectState.h"
#include "store/SeriesStats.h"
#include "store/TableLayouts.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <set>

namespace kyo::periods
{

namespace
{

// A name part of an account: no ':' (it would make a level), no run of
// blanks or tab (which ends a name), nothing a reader takes for a virtual
// account's brackets or a comment.
QString namePart(const QString& text)
{
    QString s;
    for (QChar c : text) {
        if (c == QLatin1Char(':'))
            c = QLatin1Char('.');
        else if (c == QLatin1Char(';') || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('[')
            || c == QLatin1Char(']') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
            || c == QLatin1Char('|') || c == QLatin1Char('@') || c == QLatin1Char('"'))
            c = QLatin1Char(' ');
        s += c;
    }
    return s.simplified();
}

// A text on a transaction's first line.
QString lineText(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('|'), QLatin1Char('/'));
    s.replace(QLatin1Char(';'), QLatin1Char(','));
    return s.simplified();
}

// A currency as a commodity: letters stand bare, anything else in quotes.
QString commodity(const QString& code)
{
    static const QRegularExpression letters(QStringLiteral("^[A-Za-z]+$"));
    QString c = code.trimmed();
    if (c.isEmpty())
        c = QStringLiteral("NONE");
    if (letters.match(c).hasMatch())
        return c;
    c.remove(QLatin1Char('"'));
    return QLatin1Char('"') + c + QLatin1Char('"');
}

// The amount as stored, to at most four decimals, at least the currency's.
QString amountText(double value, int decimals)
{
    QString s = QString::number(value, 'f', 4);
    while (s.endsWith(QLatin1Char('0')) && s.size() - s.indexOf(QLatin1Char('.')) > decimals + 1)
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    if (s.startsWith(QLatin1Char('-')) && s.mid(1).toDouble() == 0)
        s.remove(0, 1);
    return s;
}

QString dateText(const QDate& d)
{
    return d.toString(Qt::ISODate);
}

} // namespace

JournalExport exportJournal(const BalanceExportOptions& o, const store::ProjectHeader& header, const QString& target)
{
    JournalExport out;
    const QString folder = engine::FolderPath::withSlash(o.folder);
    try {

        // the accounts: names by series and code, and their currencies
        store::ProjectState state;
        engine::Table accounts;
        accounts.setFolder(folder);
        accounts.setFileName(store::projectFileName(store::ProjectFile::Accounts));
        store::CountSeries(accounts, header.series, state);
        QString seriesNames[5];
        for (int s = 0; s < 5; ++s) {
            const QString name = namePart(state.seriesName[std::size_t(s)]);
            seriesNames[s] = QString::number(s) + QLatin1Char(' ') + (name.isEmpty() ? kyo::tr(N_("Series")) : name);
        }
        QHash<QString, QString> names;      // "series|code" to the account's name
        QStringList declarations;
        {
            using namespace store::AccountField;
            if (!accounts.isOpen())
                accounts.open();
            for (accounts.first(); !accounts.eof(); accounts.next()) {
                const int series = accounts.value(ACCSER).toString().toInt();
                if (series < 0 || series > 4)
                    continue;
                const QString code = engine::upperText(accounts.value(ACCCOD).toString().trimmed());
                const QString description = namePart(accounts.value(ACCDES).toString());
                const QString name = seriesNames[series] + QLatin1Char(':') + namePart(code)
                    + (description.isEmpty() ? QString() : QLatin1Char(' ') + description);
                names.insert(QString::number(series) + QLatin1Char('|') + code, name);
                declarations << QStringLiteral("account ") + name + QStringLiteral("\n    ; currency: ")
                        + accounts.value(ACCCUR).toString().trimmed() + QLatin1Char('\n');
            }
            accounts.close();
        }
        auto accountName = [&](int series, const QString& code) {
            const QString key = QString::number(series) + QLatin1Char('|') + engine::upperText(code);
            const auto it = names.constFind(key);
            return it != names.constEnd() ? *it : seriesNames[series] + QLatin1Char(':') + namePart(code);
        };

        // the rates
        engine::Table rates;
        rates.setFolder(folder);
        rates.setFileName(store::projectFileName(store::ProjectFile::Currencies));
        QString selected = header.currency;
        currency::Currencies currencies(rates, selected);
        currencies.LoadCurList();
        const QString base = currencies.SelCur.trimmed();
        QDate from, until;
        exportWindow(o, header, currencies.StartDate, from, until);
        std::set<QDate> rateDates { from };
        QStringList codes;
        {
            using namespace store::CurrencyField;
            if (!rates.isOpen())
                rates.open();
            for (rates.first(); !rates.eof(); rates.next()) {
                const QString code = rates.value(CURNAM).toString().trimmed();
                if (!code.isEmpty() && !codes.contains(code))
                    codes << code;
                const QDate d = rates.value(CURDAT).toDate();
                if (d.isValid() && d <= until)
                    rateDates.insert(d);
            }
        }

        // the rates table stays open: CurRate reads its list
        const bool written = platform::OutputFile::write(target, [&](const QString& path, QString& failure) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                failure = file.errorString() + QStringLiteral(": ") + target;
                return false;
            }
            QByteArray chunk;
            auto put = [&](const QString& text) {
                chunk += text.toUtf8();
                if (chunk.size() >= (1 << 20)) {
                    file.write(chunk);
                    chunk.clear();
                }
            };
            put(QStringLiteral("; ") + header.title.trimmed() + QStringLiteral(": ") + dateText(from)
                + QStringLiteral(" - ") + dateText(until) + QStringLiteral("\n\n"));
            for (const QString& d : declarations)
                put(d);
            put(QStringLiteral("\n"));
            // a currency of two decimals shows two (the prices' decimals
            // would count otherwise); one without shows what its amounts have
            for (const QString& code : codes) {
                const currency::CurrencyEntry* entry = currencies.find(code);
                if (!entry || entry->decimals == QLatin1Char('2'))
                    put(QStringLiteral("commodity ") + commodity(code) + QStringLiteral("\n    format 1000.00 ")
                        + commodity(code) + QStringLiteral("\n"));
            }
            put(QStringLiteral("\n"));
            // the rates into the project's currency, on every day a rate changes
            for (const QDate& d : rateDates) {
                const double to = currencies.CurRate(base, d);
                for (const QString& code : codes) {
                    if (code == base)
                        continue;
                    const double rate = currencies.CurRate(code, d);
                    if (!(rate > 0) || !(to > 0))
                        continue;
                    put(QStringLiteral("P ") + dateText(d) + QLatin1Char(' ') + commodity(code) + QLatin1Char(' ')
                        + QString::number(rate / to, 'g', 15) + QLatin1Char(' ') + commodity(base) + QLatin1Char('\n'));
                }
            }
            put(QStringLiteral("\n"));

            using namespace store::VoucherField;
            // the archive first, then the current vouchers, as the calculation reads them
            for (const int table : { int(store::ProjectFile::Archive), int(store::ProjectFile::Vouchers) }) {
                engine::Table vouchers;
                vouchers.setFolder(folder);
                vouchers.setFileName(store::projectFileName(table));
                vouchers.open();
                for (vouchers.first(); !vouchers.eof(); vouchers.next()) {
                    const QDate date = vouchers.value(VOUDAT).toDate();
                    if (!date.isValid() || date < from || date > until)
                        continue;
                    const QDate value = vouchers.value(VOUVAL).toDate();
                    const QString payee = lineText(vouchers.value(VOUWHO).toString());
                    const QString description = lineText(vouchers.value(VOUDES).toString());
                    // the value date first: amounts convert at its rates,
                    // as the balance calculation converts them; the
                    // voucher's own date second where it differs
                    QString line = dateText(value.isValid() ? value : date);
                    if (value.isValid() && value != date)
                        line += QLatin1Char('=') + dateText(date);
                    line += QStringLiteral(" (") + vouchers.value(VOUNUM).toString().trimmed() + QStringLiteral(") ")
                        + (payee.isEmpty() ? QStringLiteral("-") : payee);
                    if (!description.isEmpty())
                        line += QStringLiteral(" | ") + description;
                    put(line + QLatin1Char('\n'));
                    const QString code = vouchers.value(VOUCUR).toString().trimmed();
                    const QString unit = commodity(code);
                    const currency::CurrencyEntry* entry = currencies.find(code);
                    const int decimals = entry && entry->decimals != QLatin1Char('2') ? 0 : 2;
                    const double amount = vouchers.value(VOUAMT).toDouble();
                    const QString received = amountText(amount, decimals) + QLatin1Char(' ') + unit;
                    const QString given = amountText(-amount, decimals) + QLatin1Char(' ') + unit;
                    for (int s = 0; s < 5; ++s) {
                        const QString debit = vouchers.value(VOUA0D + 2 * s).toString().trimmed();
                        const QString credit = vouchers.value(VOUA0C + 2 * s).toString().trimmed();
                        if (debit.isEmpty() && credit.isEmpty())
                            continue;
                        const bool pair = !debit.isEmpty() && !credit.isEmpty();
                        auto posting = [&](const QString& account, const QString& figure) {
                            const QString name = accountName(s, account);
                            put(QStringLiteral("    ") + (pair ? name : QLatin1Char('(') + name + QLatin1Char(')'))
                                + QStringLiteral("  ") + figure + QLatin1Char('\n'));
                        };
                        if (!credit.isEmpty())
                            posting(credit, received);
                        if (!debit.isEmpty())
                            posting(debit, given);
                    }
                    put(QStringLiteral("\n"));
                    ++out.transactions;
                }
                vouchers.close();
            }
            file.write(chunk);
            if (!file.flush() || file.error() != QFileDevice::NoError) {
                failure = file.errorString() + QStringLiteral(": ") + target;
                return false;
            }
            return true;
        }, &out.error);
        if (!written && out.error.isEmpty())
            out.error = kyo::tr(N_("The journal cannot be written: ")) + target;
    } catch (const engine::EngineError& e) {
        out.error = e.message() + (e.file().isEmpty() ? QString() : QStringLiteral(": ") + e.file());
    }
    return out;
}

} // namespace kyo::periods
