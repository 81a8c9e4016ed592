#include "charts/ChartSelection.h"

#include "core/AppState.h"
#include "core/IniFile.h"
#include "core/Settings.h"
#include "core/Translation.h"
#include "currency/Currencies.h"
#include "engine/EngineError.h"
#include "reports/PredefinedReports.h"
#include "definition/ReportDefinition.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"

namespace kyo::charts
{

namespace
{
const QString kSection = QStringLiteral("Kyo");
}

ChartSettings readChartSettings(const QString& settingsFile)
{
    ChartSettings s;
    app::IniFile ini;
    if (!ini.load(settingsFile))
        return s;
    s.kind = ini.value(kSection, QStringLiteral("sChrKnd"), {}).trimmed();
    s.definition = ini.value(kSection, QStringLiteral("sChrDef"), {});
    // the file keeps no trailing blanks: a tag list's last code gets its padding back
    auto d = definition::ReportDefinition::fromStored(s.definition);
    const QString tags = d.verticalText();
    if (tags.startsWith(QLatin1String("@T")) && !d.hasHorizontalText()) {
        const qsizetype entries = tags.size() - 4;
        if (entries > 0 && entries % 8 != 0) {
            d.setSides(tags.leftJustified(4 + (entries + 7) / 8 * 8, QLatin1Char(' ')));
            s.definition = d.stored();
        }
    }
    s.codes = ini.value(kSection, QStringLiteral("sChrAcc"), {}).trimmed();
    s.stacked = ini.value(kSection, QStringLiteral("sChrStk"), {}).trimmed() == QLatin1String("1");
    return s;
}

bool writeChartSettings(const QString& settingsFile, const ChartSettings& s, QString* error)
{
    return app::settings::writeKeys(settingsFile,
        { { QStringLiteral("sChrKnd"), s.kind }, { QStringLiteral("sChrDef"), s.definition },
            { QStringLiteral("sChrAcc"), s.codes },
            { QStringLiteral("sChrStk"), s.stacked ? QStringLiteral("1") : QStringLiteral("0") } },
        error);
}

ChartSelection::ChartSelection(const Context& context)
    : c_(context)
{
}

QStringList ChartSelection::currencyCodes() const
{
    QStringList codes;
    for (const auto& e : c_.currencies.CurList)
        codes << e.code;
    return codes;
}

QString ChartSelection::dateFormat() const
{
    QString format = c_.app.dateFormats.shortFormat;
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QStringList ChartSelection::seriesNames() const
{
    QStringList names;
    for (int s = 0; s < 5; ++s)
        names << QString::number(s) + QLatin1Char(' ') + c_.dm.state.seriesName[size_t(s)].trimmed();
    return names;
}

void ChartSelection::activate()
{
    const ChartSettings s = readChartSettings(c_.app.settingsFile);
    view = ChartView();
    kindOfName(s.kind, view.kind);
    view.accounts = s.codes;
    view.stacked = s.stacked;
    view.currency = c_.currencies.SelCur.trimmed();
    view.from = c_.session.period.firstDay;
    view.until = c_.session.period.lastDay;
    if (s.definition.size() >= 30)
        applyDefinition(definition::ReportDefinition::fromStored(s.definition));
    check();
}

void ChartSelection::applyDefinition(const definition::ReportDefinition& d)
{
    {
        view.series = d.verticalSeries();
        view.income = d.includesType(QLatin1Char('I'));
        view.expense = d.includesType(QLatin1Char('E'));
        view.level = d.verticalDepth();
        const QString cur = d.currency.trimmed();
        if (c_.currencies.find(cur))
            view.currency = cur;
        view.mode = d.currencyMode == QLatin1Char('S') ? QLatin1Char('S') : QLatin1Char('C');
        const QChar kind = d.period.kind.toUpper();
        view.dateKind = kind == QLatin1Char('V') ? 2 : kind == QLatin1Char('T') ? 1 : 0;
        if (view.dateKind != 0) {
            view.from = d.period.from.read(c_.app.today);
            view.until = d.period.until.read(c_.app.today);
        }
        view.filter = d.verticalText().trimmed();
    }
}

std::vector<std::pair<QChar, QString>> ChartSelection::predefined() const
{
    std::vector<std::pair<QChar, QString>> out;
    try {
        for (const reports::PredefinedReports::Entry& e : reports::PredefinedReports::listed(c_.dm.TblPre)) {
            const QChar family = definition::ReportDefinition::fromStored(e.definition).family;
            if (!e.definition.isEmpty() && QStringLiteral("SALO").contains(family))
                out.push_back({ e.letter, e.description.trimmed() });
        }
    } catch (const engine::EngineError&) {
        // no predefined reports to offer
    }
    return out;
}

bool ChartSelection::takePredefined(QChar letter)
{
    std::optional<QString> d;
    try {
        d = reports::PredefinedReports::definition(c_.dm.TblPre, letter);
    } catch (const engine::EngineError&) {
        return false;
    }
    if (!d || d->size() < 30)
        return false;
    applyDefinition(definition::ReportDefinition::fromStored(*d));
    check();
    return true;
}

bool ChartSelection::check()
{
    view.error.clear();
    if (view.kind == ChartKind::Budget && !view.income && !view.expense)
        view.error = kyo::tr(N_("no account type is chosen"));
    else if (view.kind != ChartKind::Rates && !c_.currencies.find(view.currency))
        view.error = kyo::tr(N_("The project has no currency ")) + view.currency;
    else if (view.dateKind != 0 && (!view.from.isValid() || !view.until.isValid() || view.from > view.until))
        view.error = kyo::tr(N_("The period ends before it begins"));
    else if (view.kind == ChartKind::Balances && view.accounts.trimmed().isEmpty())
        view.error = kyo::tr(N_("Choose the accounts to draw"));
    else if (view.kind != ChartKind::Budget
        && view.accounts.split(QLatin1Char(','), Qt::SkipEmptyParts).size() > kMaxLines)
        view.error = kyo::tr(N_("At most ten accounts are drawn"));
    return view.error.isEmpty();
}

definition::ReportDefinition ChartSelection::definition() const
{
    definition::ReportDefinition d;
    d.family = QLatin1Char('S');
    d.option = QLatin1Char('1');
    d.setSeries(view.series, 0);
    d.setTypes(view.income, false, view.expense);
    d.verticalLevel = definition::ReportDefinition::digit(std::clamp(view.level, 0, 9));
    d.horizontalLevel = QLatin1Char('0');
    d.currency = view.currency.leftJustified(3, QLatin1Char(' ')).left(3);
    d.currencyMode = view.mode;
    const QChar kinds[] = { QLatin1Char('C'), QLatin1Char('T'), QLatin1Char('V') };
    const bool current = view.dateKind == 0;
    d.period = definition::Period::of(kinds[std::clamp(view.dateKind, 0, 2)],
        current ? c_.session.period.firstDay : view.from, current ? c_.session.period.lastDay : view.until);
    // a budget chart of accounts named: those accounts tagged, as the
    // definition window tags them
    QString selection = view.filter.trimmed();
    if (view.kind == ChartKind::Budget && !view.accounts.trimmed().isEmpty()) {
        selection = QStringLiteral("@TAG");
        for (const QString& code : view.accounts.split(QLatin1Char(','), Qt::SkipEmptyParts))
            selection += QChar(0xBB) + QChar(u'0' + std::clamp(view.series, 0, 4))
                + code.trimmed().leftJustified(6, QLatin1Char(' '), true);
    }
    d.savedUnder = QLatin1Char(' ');
    d.setSides(selection);
    return d;
}

ChartRequest ChartSelection::request() const
{
    ChartRequest r;
    r.kind = view.kind;
    r.definition = definition();
    r.codes = view.accounts.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString& code : r.codes)
        code = code.trimmed();
    r.stacked = view.stacked;
    if (view.dateKind != 0) {
        r.from = view.from;
        r.until = view.until;
    }
    return r;
}

bool ChartSelection::save(QString* error) const
{
    ChartSettings s;
    s.kind = kindName(view.kind);
    s.definition = definition().stored();
    s.codes = view.accounts.trimmed();
    s.stacked = view.stacked;
    return writeChartSettings(c_.app.settingsFile, s, error);
}

ChartOutcome ChartSelection::compute() const
{
    ChartSource source;
    source.projectFolder = c_.app.projectFolder;
    source.programFolder = c_.app.programFolder;
    source.seriesCount = c_.dm.state.seriesCount;
    source.header = &c_.session.header;
    source.currencies = &c_.currencies;
    source.today = c_.app.today;
    source.dateFormat = c_.app.dateFormats.shortFormat;
    source.balances = &c_.balances;
    return computeChart(source, request());
}

ChartHeader ChartSelection::header(const ChartFigures& figures) const
{
    HeaderInput in;
    in.project = c_.session.header.title;
    in.projectCode = c_.session.header.projectCode;
    for (size_t s = 0; s < 5; ++s)
        in.seriesNames[s] = c_.dm.state.seriesName[s];
    in.shortDateFormat = c_.app.dateFormats.shortFormat;
    in.language = c_.app.languageCode;
    in.today = c_.app.today;
    in.currencyMode = view.mode;
    return chartHeader(figures, in);
}

} // namespace kyo::charts
