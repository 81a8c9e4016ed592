#include "reports/ReportDialog.h"
#include "core/HelpContexts.h"

#include "core/AppState.h"
#include "core/Translation.h"
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "core/Dialogs.h"
#include "reports/PredefinedReports.h"
#include "reports/ReportRun.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"

#include <algorithm>

namespace kyo::reports {

namespace {

const QChar kTag(0xBB); // the tag mark "»"

// Runs the statement; false when it fails, with the row count otherwise.
std::optional<int> rowsOf(engine::Query& q, const QString& folder, const QString& sql)
{
    q.close();
    q.setFolder(folder);
    q.setSql(sql);
    try {
        q.open();
        return q.recordCount();
    } catch (const engine::EngineError&) {
        q.close();
        return std::nullopt;
    }
}

} // namespace

int TagAccounts(store::TDM1& dm, const QString& selection)
{
    engine::Table& acc = dm.TblAcc;
    const bool wasOpen = acc.isOpen();
    if (!wasOpen)
        acc.open();
    acc.setFilter({});
    for (acc.first(); !acc.eof(); acc.next()) {
        if (acc.field(u"TAGFLD").asString().isEmpty())
            continue;
        acc.edit();
        acc.field(u"TAGFLD").setString(QStringLiteral(" "));
        acc.post();
    }
    if (!selection.startsWith(QLatin1Char('@')))
        return 0;
    int tagged = 0;
    for (int at = 4; at < selection.size(); at += 8) {
        const QString entry = selection.mid(at, 8);
        if (entry.size() < 2)
            break;
        const QString code = entry.mid(2, 6).leftJustified(6, QLatin1Char(' ')).trimmed();
        if (acc.locate(QStringLiteral("ACCSER;ACCCOD"), { engine::Value(QString(entry.at(1))), engine::Value(code) })) {
            acc.edit();
            acc.field(u"TAGFLD").setString(QString(entry.at(0)));
            acc.post();
            ++tagged;
        }
    }
    acc.first();
    return tagged;
}

ReportDialog::ReportDialog(Context context) : ctx_(context) {}

bool ReportDialog::isAccountFamily(QChar f)
{
    return QStringLiteral("BSALOEC").contains(f);
}

bool ReportDialog::isDefinitionFamily(QChar f)
{
    return QStringLiteral("BSALOECQ").contains(f);
}

QString ReportDialog::accountsTable() const
{
    return QStringLiteral("KyoAcc.dbf");
}

bool ReportDialog::seriesListed(int series) const
{
    const auto& st = ctx_.dm.state;
    const int count = st.seriesCount[std::size_t(series)];
    return count != 0 && !(count == -1 && !st.seriesBudgeted[std::size_t(series)]);
}

void ReportDialog::open()
{
    rules_ = true;
    error_ = 0;
    const ReportDefinition& d = ctx_.definition;
    family_ = d.family;
    view = View();
    view.helpTopic = reportHelpTopic(family_);
    view.title = ReportRun::ReportTitle(family_);
    extended1_ = family_ == QLatin1Char('B') && d.bookVariant() == 1;
    extended2_ = family_ == QLatin1Char('B') && d.bookVariant() == 2;
    series_[0] = d.verticalSeries();
    series_[1] = d.horizontalSeries();
    view.pnlDef = isDefinitionFamily(family_);
    view.pnlVou = family_ == QLatin1Char('V');
    view.pnlSav = ctx_.app.userLevel > 3;
    view.boxPre = family_ == QLatin1Char('P');
    text_[0] = d.verticalText();
    text_[1] = d.horizontalText();

    // side captions
    view.lblSrV = view.lblSrH = kyo::tr(N_("Series"));
    view.lblAofV = view.lblAofH = kyo::tr(N_("Select"));
    view.lblLvV = view.lblLvH = kyo::tr(N_("Level"));
    if (family_ == QLatin1Char('C')) {
        const QString v = QLatin1Char(' ') + kyo::tr(N_("Vertical")).left(1);
        const QString h = QLatin1Char(' ') + kyo::tr(N_("Horizontal")).left(1);
        view.lblSrV += v;
        view.lblAofV += v;
        view.lblLvV += v;
        view.lblSrH += h;
        view.lblAofH += h;
        view.lblLvH += h;
    }
    if (family_ == QLatin1Char('E')) {
        view.lblSrV += QStringLiteral(",  'I','T'");
        view.lblSrH += QStringLiteral(",  'E'");
        series_[0] = 0;
    }
    rules_ = false;
    if (family_ == QLatin1Char('V'))
        fillVoucherFields();

    // period
    view.lblDatTyp = kyo::tr(N_("Period"));
    view.lblFrom = kyo::tr(N_("from"));
    view.lblUntil = kyo::tr(N_("until"));
    view.datEntries = { kyo::tr(N_("Current period")), kyo::tr(N_("On voucher date")), kyo::tr(N_("On value date")) };
    view.from = d.period.from.read(ctx_.app.today);
    view.until = d.period.until.read(ctx_.app.today);
    view.pickerFormat = ctx_.app.dateFormats.shortFormat;
    if (!ctx_.app.dateFormats.separator.isEmpty())
        view.pickerFormat.replace(ctx_.app.dateFormats.separator, QStringLiteral(" "));
    if (!view.pickerFormat.contains(QLatin1String("yyyy")))
        view.pickerFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    const QChar kind = d.period.kind;
    if (family_ == QLatin1Char('L')) {
        view.fromVisible = false;
        view.lblDatTyp = view.lblUntil = kyo::tr(N_("On date "));
        view.datEntries.removeFirst();
        view.from = ctx_.session.startDate;
        view.datIndex = kind == QLatin1Char('V') ? 1 : 0;
    } else {
        view.datIndex = kind == QLatin1Char('C') ? 0 : kind == QLatin1Char('V') ? 2 : 1;
    }
    selectDateKind(view.datIndex);

    fillSeries();
    fillTypes();
    fillSelections();
    fillLevelsAndCurrency();
    if (family_ == QLatin1Char('P'))
        fillPredefined();

    view.edtSav.clear();
    view.edtSvD.clear();
    view.lblErr = QStringLiteral(" ");
    rules_ = true;
    if (isDefinitionFamily(family_))
        CheckSum();
    else if (family_ == QLatin1Char('P'))
        ChkErr();
    else if (family_ == QLatin1Char('V'))
        checkVoucherFields();
}

void ReportDialog::fillSeries()
{
    const bool onlyMain = extended1_ || extended2_ || family_ == QLatin1Char('Q');
    view.serVEntries.clear();
    view.serVDigits.clear();
    for (int s = 0; s <= (onlyMain ? 0 : 4); ++s)
        if (seriesListed(s)) {
            view.serVEntries << ctx_.dm.state.seriesName[std::size_t(s)].trimmed();
            view.serVDigits.push_back(s);
        }
    auto at = std::find(view.serVDigits.begin(), view.serVDigits.end(), series_[0]);
    view.serVIndex = at == view.serVDigits.end() ? 0 : int(at - view.serVDigits.begin());
    if (!view.serVDigits.empty())
        series_[0] = view.serVDigits[std::size_t(view.serVIndex)];
    view.serVEnabled = view.serVEntries.size() > 1;
    if (family_ == QLatin1Char('E')) {
        view.serVIndex = 0;
        view.serVEnabled = false;
    }

    view.serHVisible = family_ == QLatin1Char('C') || family_ == QLatin1Char('E') || extended2_;
    if (extended2_)
        view.lblSrH = kyo::tr(N_("Additional"));
    if (series_[1] == series_[0] && family_ != QLatin1Char('E'))
        series_[1] = series_[0] == 0 ? 1 : 0;
    view.serHEntries.clear();
    view.serHDigits.clear();
    for (int s = extended2_ ? 1 : 0; s <= 4; ++s)
        if (seriesListed(s)) {
            view.serHEntries << ctx_.dm.state.seriesName[std::size_t(s)].trimmed();
            view.serHDigits.push_back(s);
        }
    auto h = std::find(view.serHDigits.begin(), view.serHDigits.end(), series_[1]);
    if (h != view.serHDigits.end())
        view.serHIndex = int(h - view.serHDigits.begin());
    else
        view.serHIndex = view.serHDigits.size() > 1 ? 1 : 0;
    if (!view.serHDigits.empty())
        series_[1] = view.serHDigits[std::size_t(view.serHIndex)];
    view.serHEnabled = view.serHEntries.size() > 1;
}

void ReportDialog::fillTypes()
{
    int mask = ctx_.definition.typeMask();
    if (family_ == QLatin1Char('Q')) {
        view.lblTyp = kyo::tr(N_("Include"));
        view.typCaption = { kyo::tr(N_("Zero totals")), kyo::tr(N_("Non zero totals")), kyo::tr(N_("Details")) };
        if (!(mask & 3))
            mask |= 2;
    } else {
        view.lblTyp = kyo::tr(N_("Type"));
        view.typCaption = { kyo::tr(N_("Income")), kyo::tr(N_("Transfer")), kyo::tr(N_("Expense")) };
    }
    for (int b = 0; b < 3; ++b) {
        view.typChecked[std::size_t(b)] = mask & (1 << b);
        view.typEnabled[std::size_t(b)] = true;
    }
}

void ReportDialog::fillSelections()
{
    view.aofEntries = { kyo::tr(N_("All")), kyo::tr(N_("One or more")), kyo::tr(N_("Filter")) };
    QString selectCaption = view.lblAofV;
    if (family_ == QLatin1Char('E'))
        selectCaption = view.lblAofV = kyo::tr(N_("Income Account"));
    view.btnSelCaption = selectCaption + QStringLiteral("...");
    const bool button = family_ == QLatin1Char('E') || family_ == QLatin1Char('Q');
    view.cmbAofVVisible = !button;
    view.btnSelVisible = button;
    view.aofHVisible = family_ == QLatin1Char('C');
    auto choice = [](const QString& t) { return t.startsWith(QStringLiteral("@T")) ? 1 : t.isEmpty() ? 0 : 2; };
    view.aofV = button ? 1 : choice(text_[0]);
    view.aofH = choice(text_[1]);
    view.boxAcc = false;
    view.lblTag = family_ == QLatin1Char('E') ? kyo::tr(N_("L=by Line, A=by Accnt, C=Combine"))
        : family_ == QLatin1Char('Q')         ? QString()
                                              : kyo::tr(N_("F9=Tag  F5=All  F6=Clear"));
    if (ctx_.dm.TblAcc.isOpen())
        TagAccounts(ctx_.dm, QString());
    tagged_ = 0;
    levelEntered_[0] = levelEntered_[1] = true;
    deepest_[0] = deepest_[1] = 9;
    lowestH_ = 0;
}

void ReportDialog::fillLevelsAndCurrency()
{
    const ReportDefinition& d = ctx_.definition;
    view.chkSubVisible = family_ == QLatin1Char('B');
    view.chkSub = d.withSubAccounts();
    view.chkSeqVisible = isAccountFamily(family_);
    view.chkSeqCaption = family_ == QLatin1Char('B') ? kyo::tr(N_("Line Numbers")) : kyo::tr(N_("Skip EMPTY account lines"));
    view.chkSeq = d.optionSet();
    view.lvVVisible = isAccountFamily(family_) && family_ != QLatin1Char('B');
    view.edtLvV = QString::number(d.verticalDepth());
    view.lvHVisible = family_ == QLatin1Char('C') || family_ == QLatin1Char('E');
    view.edtLvH = QString::number(d.horizontalDepth());

    view.curVisible = isAccountFamily(family_);
    view.curEntries = ctx_.currencyCodes ? ctx_.currencyCodes() : QStringList();
    const qsizetype ci = view.curEntries.indexOf(d.currency);
    view.curIndex = ci < 0 ? 0 : int(ci);
    view.cuaVisible = view.curVisible && view.curEntries.size() > 1;
    const QString code = view.curEntries.value(view.curIndex);
    view.cuaEntries = { kyo::tr(N_("Convert to ")) + code, kyo::tr(N_("Select only ")) + code };
    if (!QStringLiteral("AEC").contains(family_))
        view.cuaEntries << kyo::tr(N_("Account currencies"));
    const QChar mode = d.currencyMode;
    const int wanted = mode == QLatin1Char('C') ? 0 : mode == QLatin1Char('A') ? 2 : 1;
    view.cuaIndex = std::min(wanted, int(view.cuaEntries.size()) - 1);
}

void ReportDialog::fillPredefined()
{
    view.preLines.clear();
    try {
        for (const auto& e : PredefinedReports::listed(ctx_.dm.TblPre)) {
            const bool batch = ReportDefinition::fromStored(e.definition).family == QLatin1Char('P');
            const QString line = QString(e.letter) + (batch ? QStringLiteral(" + ") : QStringLiteral(" - "))
                + e.description;
            if (line.size() > 4)
                view.preLines << line;
        }
    } catch (const engine::EngineError& e) {
        ctx_.dialogs.engineError(e);
    }
    view.preLines.sort();
    view.preSelected.assign(std::size_t(view.preLines.size()), false);
    view.automatic = ctx_.definition.optionSet();
    error_ = kNoPredefinedSelected;
}

void ReportDialog::selectPredefined(const std::vector<bool>& selected)
{
    view.preSelected = selected;
    view.preSelected.resize(std::size_t(view.preLines.size()), false);
    error_ = std::find(view.preSelected.begin(), view.preSelected.end(), true) != view.preSelected.end() ? 0
                                                                                                     : kNoPredefinedSelected;
    ChkErr();
}

void ReportDialog::deletePredefined(int line, std::optional<QPoint> questionAt)
{
    if (line < 0 || line >= view.preLines.size())
        return;
    const QString text = view.preLines.at(line);
    platform::MessageRequest ask;
    ask.kind = platform::MessageKind::Warning;
    ask.text = kyo::tr(N_("OK to delete ")) + text;
    ask.buttons = platform::Buttons::YesNo;
    ask.topLeft = questionAt;
    if (ctx_.dialogs.message(ask) != platform::Answer::Yes)
        return;
    try {
        PredefinedReports::remove(ctx_.dm.TblPre, text.at(0));
    } catch (const engine::EngineError& e) {
        ctx_.dialogs.engineError(e);
        return;
    }
    view.preLines.removeAt(line);
    view.preSelected.erase(view.preSelected.begin() + line);
    selectPredefined(view.preSelected);
}

void ReportDialog::selectDateKind(int index)
{
    view.datIndex = index;
    if (family_ != QLatin1Char('L') && index == 0) {
        view.from = ctx_.session.period.firstDay;
        view.until = ctx_.session.period.lastDay;
    }
}

void ReportDialog::setFrom(const QDate& from)
{
    view.from = from;
    if (family_ == QLatin1Char('L'))
        return;
    if (view.datIndex == 0 && from != ctx_.session.period.firstDay)
        view.datIndex = 1;
    if (view.from > view.until)
        view.from = view.until;
}

void ReportDialog::setUntil(const QDate& until)
{
    view.until = until;
    if (family_ == QLatin1Char('L')) {
        if (view.until < view.from)
            view.until = view.from;
        return;
    }
    if (view.datIndex == 0 && until != ctx_.session.period.lastDay)
        view.datIndex = 1;
    if (view.until < view.from)
        view.until = view.from;
}

void ReportDialog::selectVerticalSeries(int index)
{
    if (index < 0 || std::size_t(index) >= view.serVDigits.size())
        return;
    const int s = view.serVDigits[std::size_t(index)];
    if (s != series_[0])
        text_[0].clear();
    series_[0] = s;
    view.serVIndex = index;
    CheckSum();
}

void ReportDialog::selectHorizontalSeries(int index)
{
    if (index < 0 || std::size_t(index) >= view.serHDigits.size())
        return;
    const int s = view.serHDigits[std::size_t(index)];
    if (s != series_[1])
        text_[1].clear();
    series_[1] = s;
    view.serHIndex = index;
    CheckSum();
}

void ReportDialog::selectCurrencyMode(int index)
{
    view.cuaIndex = index;
    CheckSum();
}

void ReportDialog::selectCurrency(int index)
{
    view.curIndex = index;
    const QString code = view.curEntries.value(index);
    if (view.cuaEntries.size() >= 2) {
        view.cuaEntries[0] = kyo::tr(N_("Convert to ")) + code;
        view.cuaEntries[1] = kyo::tr(N_("Select only ")) + code;
    }
}

void ReportDialog::setAccountType(int box, bool checked)
{
    view.typChecked[std::size_t(box)] = checked;
    levelEntered_[0] = levelEntered_[1] = false;
    if (family_ == QLatin1Char('C') && box == 0 && checked)
        view.typChecked[2] = false;
    if (family_ == QLatin1Char('C') && box == 2 && checked)
        view.typChecked[0] = false;
    CheckSum();
}

QString ReportDialog::SerTypFlt(int series) const
{
    QString f = QStringLiteral("(AccSer='") + QString::number(series) + QStringLiteral("') and (");
    if (view.typChecked[0])
        f += QStringLiteral("AccTyp='I' or ");
    if (view.typChecked[1])
        f += QStringLiteral("AccTyp='T' or ");
    if (view.typChecked[2])
        f += QStringLiteral("AccTyp='E' or ");
    f.chop(4);
    return f + QLatin1Char(')');
}

int ReportDialog::chosenMask() const
{
    return (view.typChecked[0] ? 1 : 0) | (view.typChecked[1] ? 2 : 0) | (view.typChecked[2] ? 4 : 0);
}

QString ReportDialog::sideLabel(const QString& text) const
{
    if (!text.startsWith(QStringLiteral("@T")))
        return text.left(80);
    QString shown;
    for (int at = 4; at < text.size(); at += 8) {
        const QString next = text.mid(at + 2, 6).trimmed() + QLatin1Char(',');
        if (shown.size() + next.size() > 79)
            break;
        shown += next;
    }
    return shown;
}

void ReportDialog::CheckSum()
{
    if (!rules_ || !isDefinitionFamily(family_))
        return;
    rules_ = false;
    error_ = 0;
    int available = 7;
    engine::Query& q = ctx_.dm.QryTmp;
    const QString folder = ctx_.app.projectFolder;
    if (family_ == QLatin1Char('C') && view.typChecked[2])
        view.typChecked[0] = false;
    int chosen = chosenMask();
    auto typesOf = [&](int series) {
        int mask = 0;
        const char* types[] = { "I", "T", "E" };
        for (int b = 0; b < 3; ++b) {
            const auto n = rowsOf(q, folder,
                QStringLiteral("SELECT ACCCOD FROM KyoAcc WHERE AccSer = '") + QString::number(series)
                    + QStringLiteral("' AND AccTyp = '") + QLatin1String(types[b]) + QLatin1Char('\''));
            if (n && *n > 0)
                mask |= 1 << b;
        }
        q.close();
        return mask;
    };
    if (family_ == QLatin1Char('C')) {
        const int v = typesOf(series_[0]);
        const int h = typesOf(series_[1]);
        available = (v & h) & 5;
    }
    if (family_ == QLatin1Char('E'))
        chosen = 7;
    if (QStringLiteral("BSALO").contains(family_))
        available = typesOf(series_[0]);
    chosen &= available;
    const int count = (available & 1) + ((available >> 1) & 1) + ((available >> 2) & 1);
    if (count == 1) {
        chosen = available;
        view.pnlTypEnabled = false;
    } else {
        view.pnlTypEnabled = true;
    }
    for (int b = 0; b < 3; ++b) {
        view.typEnabled[std::size_t(b)] = available & (1 << b);
        if (family_ != QLatin1Char('E'))
            view.typChecked[std::size_t(b)] = chosen & (1 << b);
    }
    if (chosen == 0 || (family_ == QLatin1Char('Q') && chosen == 4))
        error_ = kNoAccountType;

    // step 9: every side's text must be usable
    const bool twoSides = family_ == QLatin1Char('C') || family_ == QLatin1Char('E');
    if (error_ == 0)
        for (int side = 0; side < (twoSides ? 2 : 1); ++side) {
            const QString& t = text_[side];
            const int choice = side == 0 ? (view.btnSelVisible ? 1 : view.aofV) : view.aofH;
            bool bad = false;
            if (t.startsWith(QStringLiteral("@T")))
                bad = t.size() < 6;
            else if (!t.isEmpty())
                bad = !rowsOf(q, folder, QStringLiteral("SELECT * FROM KyoAcc WHERE ") + t).has_value();
            if (choice == 1 && t.isEmpty())
                bad = true;
            if (bad) {
                error_ = kNoAccounts;
                view.lblErr = kyo::tr(N_("No Accounts!"));
                break;
            }
            (side == 0 ? view.lblSlV : view.lblSlH) = sideLabel(t);
        }
    q.close();

    // step 10: the accounts of each side, and their deepest level
    if (error_ == 0 && isAccountFamily(family_))
        for (int side = 0; side < (twoSides ? 2 : 1); ++side) {
            QString condition;
            if (family_ == QLatin1Char('E'))
                condition = side == 0 ? QStringLiteral("(AccTyp = 'I') or (AccTyp = 'T')") : QStringLiteral("AccTyp = 'E'");
            else if (text_[side].startsWith(QStringLiteral("@T"))) {
                tagged_ = TagAccounts(ctx_.dm, text_[side]);
                condition = QStringLiteral("TagFld <> ''");
            } else {
                condition = text_[side];
            }
            QString where = family_ == QLatin1Char('E')
                ? QStringLiteral("(AccSer = '") + QString::number(series_[side]) + QStringLiteral("')")
                : SerTypFlt(series_[side]);
            if (!condition.isEmpty())
                where += QStringLiteral(" AND (") + condition + QLatin1Char(')');
            q.close();
            q.setFolder(folder);
            q.setSql(QStringLiteral("SELECT * FROM KyoAcc WHERE ") + where);
            int deepest = 0;
            int lowest = 0;
            int rows = 0;
            try {
                q.open();
                for (q.first(); !q.eof(); q.next(), ++rows) {
                    const int level = int(q.field(u"ACCLEV").asInteger());
                    deepest = std::max(deepest, level);
                    if (family_ == QLatin1Char('E') && side == 1 && q.field(u"TAGFLD").asString() == QLatin1String("L"))
                        lowest = std::max(lowest, level);
                }
            } catch (const engine::EngineError&) {
                error_ = side == 0 ? kVerticalNotEvaluable : kHorizontalNotEvaluable;
                break;
            }
            if (rows == 0) {
                error_ = side == 0 ? kNoVerticalAccount : kNoHorizontalAccount;
                break;
            }
            deepest_[side] = deepest;
            if (family_ == QLatin1Char('E') && side == 1)
                lowestH_ = lowest;
            QString& field = side == 0 ? view.edtLvV : view.edtLvH;
            if (field.toInt() > deepest || !levelEntered_[side])
                field = QString::number(deepest);
            if (side == 1 && field.toInt() < lowestH_)
                field = QString::number(lowestH_);
        }
    q.close();
    rules_ = true;
    ChkErr();
}

void ReportDialog::ChkErr()
{
    view.okEnabled = error_ == 0;
    view.cmbAofVEnabled = view.cmbAofHEnabled = error_ < 20;
    view.lvVEnabled = error_ < 10 && family_ != QLatin1Char('B');
    view.lvHEnabled = error_ < 10;
    if (error_ == 0)
        view.lblErr = QStringLiteral(" ");
    saveRule();
}

void ReportDialog::saveRule()
{
    view.btnSavEnabled = error_ == 0 && view.edtSav.trimmed().size() == 1 && view.edtSvD.trimmed().size() > 1;
}

void ReportDialog::setVerticalLevel(const QString& text)
{
    int v = text.trimmed().isEmpty() ? deepest_[0] : text.trimmed().toInt();
    if (v > deepest_[0])
        v = deepest_[0];
    view.edtLvV = QString::number(v);
}

void ReportDialog::setHorizontalLevel(const QString& text)
{
    int v = text.trimmed().isEmpty() ? deepest_[1] : text.trimmed().toInt();
    if (v > deepest_[1])
        v = deepest_[1];
    if (v < lowestH_)
        v = lowestH_;
    view.edtLvH = QString::number(v);
}

void ReportDialog::selectVerticalAccounts(int index)
{
    view.aofV = index;
    selectAccounts(0);
}

void ReportDialog::selectHorizontalAccounts(int index)
{
    view.aofH = index;
    selectAccounts(1);
}

void ReportDialog::openAccountBox()
{
    view.aofV = 1;
    selectAccounts(0);
}

void ReportDialog::selectAccounts(int side)
{
    const int choice = family_ == QLatin1Char('E') && side == 0 ? 1 : (side == 0 ? view.aofV : view.aofH);
    QString text = text_[side];
    QString filter;
    if (choice == 0) {
        text.clear();
    } else if (choice == 1) {
        filter = family_ == QLatin1Char('E') ? QStringLiteral("(AccSer='0' and AccTyp='I')")
            : family_ == QLatin1Char('Q')    ? QStringLiteral("(AccSer='0')")
                                             : SerTypFlt(series_[side]);
        tagged_ = TagAccounts(ctx_.dm, text);
        if (tagged_ == 0)
            text.clear();
    } else if (ctx_.filterBuilder) {
        const auto result = ctx_.filterBuilder(
            ctx_.app.projectFolder, accountsTable(), text.startsWith(QLatin1Char('@')) ? QString() : text);
        if (result)
            text = *result;
        if (text.isEmpty())
            (side == 0 ? view.aofV : view.aofH) = 0;
    }
    text_[side] = text;
    CheckSum();
    if (choice == 1) {
        boxSide_ = side;
        ctx_.dm.TblAcc.setFilter(filter);
        ctx_.dm.TblAcc.first();
        view.boxAccCaption = side == 0 ? view.lblAofV : view.lblAofH;
        view.boxAcc = true;
        view.lblTgs = QString::number(tagged_);
    }
}

void ReportDialog::accountBoxKey(GridKey key, bool shift)
{
    engine::Table& acc = ctx_.dm.TblAcc;
    if (!acc.isOpen() || (acc.eof() && acc.bof()))
        return;
    auto tagOf = [&] { return acc.field(u"TAGFLD").asString().trimmed(); };
    auto setTag = [&](const QString& t) {
        acc.edit();
        acc.field(u"TAGFLD").setString(t.isEmpty() ? QStringLiteral(" ") : t);
        acc.post();
    };
    const QString mark(kTag);
    if (family_ == QLatin1Char('E')) {
        const bool had = !tagOf().isEmpty();
        QString t;
        if (key == GridKey::L) {
            if (acc.field(u"ACCHSB").asBoolean())
                return;
            t = QStringLiteral("L");
        } else if (key == GridKey::A) {
            t = QStringLiteral("A");
        } else if (key == GridKey::C) {
            t = QStringLiteral("C");
        } else if (key != GridKey::Space) {
            return;
        }
        setTag(t);
        tagged_ += (!had && !t.isEmpty()) ? 1 : (had && t.isEmpty()) ? -1 : 0;
        acc.next();
    } else if (family_ == QLatin1Char('Q')) {
        if (key != GridKey::Space)
            return;
        if (tagOf().isEmpty()) {
            const engine::Bookmark here = acc.bookmark();
            for (acc.first(); !acc.eof(); acc.next())
                if (!tagOf().isEmpty())
                    setTag({});
            acc.gotoBookmark(here);
            setTag(mark);
            tagged_ = 1;
        } else {
            setTag({});
            tagged_ = 0;
        }
    } else if (key == GridKey::F5 || key == GridKey::F6) {
        const engine::Bookmark here = acc.bookmark();
        for (acc.first(); !acc.eof(); acc.next())
            setTag(key == GridKey::F5 ? mark : QString());
        // counted on a walk of its own: a post may move the cursor of a
        // filtered table
        int shown = 0;
        for (acc.first(); !acc.eof(); acc.next())
            ++shown;
        acc.gotoBookmark(here);
        tagged_ = key == GridKey::F5 ? shown : 0;
    } else if (key == GridKey::F9 || key == GridKey::Space) {
        const bool had = !tagOf().isEmpty();
        setTag(had ? QString() : mark);
        tagged_ += had ? -1 : 1;
        if (!shift)
            acc.next();
    }
    view.lblTgs = QString::number(tagged_);
    view.lblErr = tagged_ <= 0 ? kyo::tr(N_("No Accounts!")) : QStringLiteral(" ");
}

void ReportDialog::closeAccountBox()
{
    view.boxAcc = false;
    engine::Table& acc = ctx_.dm.TblAcc;
    QString entries;
    int count = 0;
    for (acc.first(); !acc.eof(); acc.next()) {
        const QString tag = acc.field(u"TAGFLD").asString().trimmed();
        if (tag.size() != 1)
            continue;
        entries += tag + acc.field(u"ACCSER").asString().left(1)
            + acc.field(u"ACCCOD").asString().leftJustified(6, QLatin1Char(' '), true);
        ++count;
        acc.edit();
        acc.field(u"TAGFLD").setString(QStringLiteral(" "));
        acc.post();
    }
    acc.setFilter({});
    text_[boxSide_] = count == 0 ? QString()
                                 : (family_ == QLatin1Char('E') ? QStringLiteral("@Tag") : QStringLiteral("@TAG")) + entries;
    CheckSum();
}

void ReportDialog::setSaveLetter(const QString& letter)
{
    view.edtSav = letter.toUpper().left(1);
    view.edtSvD.clear();
    if (view.edtSav.trimmed().size() == 1)
        try {
            view.edtSvD = PredefinedReports::description(ctx_.dm.TblPre, view.edtSav.at(0));
        } catch (const engine::EngineError&) {
            view.edtSvD.clear();
        }
    saveRule();
}

void ReportDialog::setSaveDescription(const QString& description)
{
    view.edtSvD = description.left(20);
    saveRule();
}

void ReportDialog::savePredefined()
{
    const QString letter = view.edtSav.trimmed();
    const ReportDefinition def = MakeRptString();
    if (family_ == QLatin1Char('P')) {
        QString singles;
        for (int i = 0; i < view.preLines.size(); ++i)
            if (view.preSelected[std::size_t(i)] && view.preLines.at(i).mid(2, 1) == QLatin1String("-")
                && view.preLines.at(i).left(1) != letter)
                singles += view.preLines.at(i).at(0);
        if (singles != def.sidesText().left(25) || singles.size() < 2) {
            platform::MessageRequest warn;
            warn.kind = platform::MessageKind::Warning;
            warn.text = kyo::tr(N_("Definition not saved!"));
            warn.helpContext = app::help::kPredefinedReports;
            ctx_.dialogs.message(warn);
            return;
        }
    }
    if (letter.size() != 1)
        return;
    try {
        PredefinedReports::save(ctx_.dm.TblPre, letter.at(0), view.edtSvD, def.stored());
    } catch (const engine::EngineError& e) {
        ctx_.dialogs.engineError(e);
    }
}

ReportDefinition ReportDialog::MakeRptString()
{
    ReportDefinition d;
    d.savedUnder = QLatin1Char('A');
    d.family = family_;
    if (family_ == QLatin1Char('P'))
        view.chkSeq = view.automatic;
    d.option = ReportDefinition::flag(view.chkSeq);
    d.setSeries(series_[0], series_[1]);
    std::array<bool, 3> types = view.typChecked;
    QString lvV = view.edtLvV;
    QString lvH = view.edtLvH;
    if (family_ == QLatin1Char('V')) {
        auto fieldOf = [&](int entry) {
            for (int n = 0; n < 25; ++n)
                if (entry > 0 && sortEntry_[std::size_t(n)] == entry)
                    return n;
            return -1;
        };
        d.vertical = ReportDefinition::sortLetter(fieldOf(view.nx1));
        d.horizontal = ReportDefinition::sortLetter(fieldOf(view.nx2));
        types = { view.gp1, view.gp2, view.dts };
        lvV = view.sb1 ? QStringLiteral("1") : QStringLiteral("0");
        lvH = view.sb2 ? QStringLiteral("1") : QStringLiteral("0");
    }
    d.setTypes(types[0], types[1], types[2]);
    // the level as typed: its first character
    if (!lvV.isEmpty())
        d.verticalLevel = lvV.at(0);
    if (!lvH.isEmpty())
        d.horizontalLevel = lvH.at(0);
    if (family_ == QLatin1Char('B')) {
        d.verticalLevel = ReportDefinition::flag(view.chkSub);
        d.horizontalLevel = ReportDefinition::digit(extended2_ ? 2 : extended1_ ? 1 : 0);
    }
    const QString cur = view.curEntries.value(view.curIndex);
    if (cur.size() == 3)
        d.currency = cur;
    if (view.curEntries.size() <= 1)
        d.currencyMode = QLatin1Char('S');
    else
        d.currencyMode = QStringLiteral("CSA").at(std::clamp(view.cuaIndex, 0, 2));
    const QString kinds = family_ == QLatin1Char('L') ? QStringLiteral("TV") : QStringLiteral("CTV");
    d.period = definition::Period::of(kinds.at(std::clamp(view.datIndex, 0, int(kinds.size()) - 1)),
        view.fromVisible || family_ != QLatin1Char('L') ? view.from : ctx_.session.startDate, view.until);
    if (!view.edtSav.isEmpty())
        d.savedUnder = view.edtSav.at(0);
    QString vertical = text_[0];
    if (family_ == QLatin1Char('P')) {
        vertical.clear();
        for (int i = 0; i < view.preLines.size(); ++i)
            if (view.preSelected[std::size_t(i)])
                vertical += view.preLines.at(i).at(0);
    }
    d.setSides(vertical, text_[1], family_ == QLatin1Char('C'));
    return d;
}

bool ReportDialog::confirm(Output output)
{
    if (error_ != 0)
        return false;
    ctx_.definition = MakeRptString();
    outputMode_ = output;
    return true;
}

} // namespace kyo::reports
