#include "store/FieldDictionary.h"

#include "engine/EngineError.h"
#include "engine/RecordScan.h"
#include "store/TableLayouts.h"

#include <QHash>
#include <array>

namespace kyo::store
{

namespace
{

struct Texts {
    const char* title;
    const char* caption;
    const char* description;
};

struct FieldTexts {
    const char* name;
    Texts english;
    Texts german;
};

// Fields that belong to no account series. Texts are UTF-8 here and stored
// in the dictionary's code page.
const FieldTexts kPlainFields[] = {
    { "VOUNUM", { "Voucher", "Voucher No.", "Voucher number" }, { "Beleg", "Beleg-Nr.", "Belegnummer" } },
    { "VOUDAT", { "Date", "Voucher date", "Voucher date" }, { "Datum", "Belegdatum", "Belegdatum" } },
    { "VOUCUR", { "Cur", "Currency", "Currency" }, { "Whg", "Währung", "Währung" } },
    { "VOUAMT", { "Amount", "Amount", "Amount" }, { "Betrag", "Betrag", "Betrag" } },
    { "VOUWHO", { "Payer/Payee", "Payer/Payee", "Payer or payee" },
        { "Zahler/Empfänger", "Zahler/Empfänger", "Zahler oder Empfänger" } },
    { "VOUDES", { "Description", "Description", "Description" }, { "Buchungstext", "Buchungstext", "Buchungstext" } },
    { "VOURFD", { "Ref. From", "Reference From", "Reference of the debit side (From)" },
        { "Ref. Von", "Referenz Von", "Referenz der Sollseite (Von)" } },
    { "VOURFC", { "Ref. To", "Reference To", "Reference of the credit side (To)" },
        { "Ref. An", "Referenz An", "Referenz der Habenseite (An)" } },
    { "VOUVAL", { "Value date", "Value date", "Value date" }, { "Valuta", "Valutadatum", "Valutadatum" } },
    { "VOUUSR", { "User", "User", "Number of the user who entered it" },
        { "Benutzer", "Benutzer", "Nummer des erfassenden Benutzers" } },

    { "ACCSER", { "Series", "Series", "Account series" }, { "Reihe", "Reihe", "Kontenreihe" } },
    { "ACCTYP", { "Type", "Type", "Account type (I, T, E, S)" }, { "Typ", "Typ", "Kontotyp (I, T, E, S)" } },
    { "ACCQCK", { "Q", "Shortcut", "Shortcut character" }, { "K", "Kürzel", "Kurzzeichen" } },
    { "ACCCOD", { "Account", "Account", "Account code" }, { "Konto", "Konto", "Kontonummer" } },
    { "ACCSUB", { "Sub to", "Sub to", "Code of the parent account" },
        { "Unter", "Unterkonto von", "Nummer des übergeordneten Kontos" } },
    { "ACCLEV", { "Lev", "Level", "Level in the account tree" }, { "Eb.", "Ebene", "Ebene im Kontenbaum" } },
    { "ACCDES", { "Description", "Description", "Description" }, { "Bezeichnung", "Bezeichnung", "Bezeichnung" } },
    { "ACCCUR", { "Cur", "Currency", "Currency" }, { "Whg", "Währung", "Währung" } },
    { "ACCBUD", { "Budget", "Budget", "Budget" }, { "Budget", "Budget", "Budget" } },
    { "ACCPER", { "Period", "Period amount", "Amount of the current period" },
        { "Periode", "Periodenbetrag", "Betrag der laufenden Periode" } },
    { "ACCBAL", { "Balance", "Balance", "Balance" }, { "Saldo", "Saldo", "Saldo" } },
    { "ACCHSB", { "Sub-accounts", "Has sub-accounts", "Account has sub-accounts" },
        { "Unterkonten", "Hat Unterkonten", "Konto hat Unterkonten" } },
    { "TAGFLD", { "*", "Tag", "Selection mark" }, { "*", "Markierung", "Auswahlmarkierung" } },
};

// Fields of one account series: the debit and credit accounts of the voucher
// and the credit account's description in the flat layout. %1 is the series.
const FieldTexts kSeriesFields[] = {
    { "VOUA%1D", { "From %1", "From account %1", "Debit account (From) of series %1" },
        { "Von %1", "Von-Konto %1", "Sollkonto (Von) der Reihe %1" } },
    { "VOUA%1C", { "To %1", "To account %1", "Credit account (To) of series %1" },
        { "An %1", "An-Konto %1", "Habenkonto (An) der Reihe %1" } },
    { "VOUB%1C", { "To %1 name", "To account %1 name", "Credit account name, series %1" },
        { "An %1 Bez.", "Bezeichnung An-Konto %1", "Bezeichnung des Habenkontos der Reihe %1" } },
};

struct LanguageTexts {
    QString title;
    QString caption;
    QString description;
};

// Field name (upper case) -> texts of each language, index 0 English, 1 German.
const QHash<QString, std::array<LanguageTexts, 2>>& textsByField()
{
    static const QHash<QString, std::array<LanguageTexts, 2>> table = [] {
        QHash<QString, std::array<LanguageTexts, 2>> t;
        auto make = [](const Texts& x, const QString& series) {
            auto fill = [&](const char* s) {
                QString text = QString::fromUtf8(s);
                return series.isEmpty() ? text : text.arg(series);
            };
            return LanguageTexts { fill(x.title), fill(x.caption), fill(x.description) };
        };
        for (const FieldTexts& f : kPlainFields)
            t.insert(QString::fromLatin1(f.name), { make(f.english, {}), make(f.german, {}) });
        for (int series = 0; series < 5; ++series) {
            const QString digit = QString::number(series);
            for (const FieldTexts& f : kSeriesFields)
                t.insert(QString::fromLatin1(f.name).arg(digit), { make(f.english, digit), make(f.german, digit) });
        }
        return t;
    }();
    return table;
}

char dictionaryType(const engine::FieldDef& def)
{
    return def.isNumeric() ? 'N' : def.type;
}

} // namespace

QStringList dictionaryLanguages()
{
    return { QStringLiteral("EN"), QStringLiteral("DE") };
}

QStringList dictionarySources()
{
    return { QStringLiteral("VO"), QStringLiteral("AC"), QStringLiteral("V1") };
}

const engine::FieldList* layoutOfSource(const QString& source)
{
    if (source == QLatin1String("VO"))
        return &voucherLayout();
    if (source == QLatin1String("AC"))
        return &accountLayout();
    if (source == QLatin1String("V1"))
        return &flatVoucherLayout();
    return nullptr;
}

std::vector<DictionaryRow> dictionaryRows()
{
    std::vector<DictionaryRow> rows;
    const QStringList languages = dictionaryLanguages();
    for (const QString& source : dictionarySources()) {
        const engine::FieldList& fields = *layoutOfSource(source);
        for (int language = 0; language < languages.size(); ++language) {
            for (const engine::FieldDef& def : fields) {
                const auto found = textsByField().constFind(def.name.toUpper());
                if (found == textsByField().constEnd())
                    throw engine::EngineError(QStringLiteral("the field dictionary has no texts for %1").arg(def.name));
                const LanguageTexts& texts = (*found)[static_cast<size_t>(language)];
                rows.push_back({ def.name, dictionaryType(def), def.length, def.decimals, source, languages[language],
                    texts.title, texts.caption, texts.description });
            }
        }
    }
    return rows;
}

void writeFieldDictionary(const QString& path)
{
    const engine::FieldList& layout = dictionaryLayout();
    engine::DbfFile::create(path, layout);
    auto file = engine::DbfFile::open(path, engine::OpenMode::Exclusive);
    engine::RecordAppender out(*file);
    for (const DictionaryRow& row : dictionaryRows()) {
        using namespace DictionaryField;
        out.add()
            .set(FIELD_NAME, engine::Value(row.name))
            .set(FIELD_TYPE, engine::Value(QString(QLatin1Char(row.type))))
            .set(FIELD_LEN, engine::Value(row.length))
            .set(FIELD_DEC, engine::Value(row.decimals))
            .set(FLDSRC, engine::Value(row.source))
            .set(FLDLNG, engine::Value(row.language))
            .set(FLDTIT, engine::Value(row.title))
            .set(FLDCAP, engine::Value(row.caption))
            .set(FLDDES, engine::Value(row.description));
    }
    out.flush();
}

} // namespace kyo::store
