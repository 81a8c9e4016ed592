#include "reports/VoucherReport.h"
#include "core/DateFormats.h"

#include "core/AppState.h"
#include "core/Translation.h"
#include "currency/Currencies.h"
#include "engine/DbfFile.h"
#include "engine/Query.h"
#include "engine/RecordScan.h"
#include "engine/Table.h"
#include "core/Dialogs.h"
#include "reportengine/Controls.h"
#include "reports/FamilyBuilder.h"
#include "reports/ReportRun.h"
#include "store/ProjectFiles.h"
#include "store/ScratchTables.h"
#include "store/TableLayouts.h"
#include "store/TDM1.h"

#include <QHash>
#include <QRegularExpression>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

namespace kyo::reports {

namespace {

constexpr int kFields = TFrmQ1V::kColumns;
constexpr int kAmountField = 3;
constexpr int kCurrencyField = 2;
constexpr int kDescriptionField = 5;
// Headings and subtotal labels print in the description field of the output
// table, which is therefore wider there than in the voucher layout: a heading
// is an account code, ", " and the account's description.
constexpr int kOutputDescriptionWidth = 48;
// The period text's width in the page header, ending at the page's right edge.
constexpr double kPeriodWidth = 472;

QString quoted(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The credit account fields VOUA0C to VOUA4C: their heading adds the
// description that follows them.
bool isCreditAccount(int field)
{
    return field >= 7 && field <= 15 && field % 2 == 1;
}

QString fourDigits(double units)
{
    return QStringLiteral("%1").arg(std::lround(units), 4, 10, QLatin1Char('0'));
}

struct Dictionary {
    std::array<std::optional<VoucherFieldInfo>, kFields> fields;
    const VoucherFieldInfo* operator()(int n) const
    {
        return n >= 0 && n < kFields && fields[std::size_t(n)] ? &*fields[std::size_t(n)] : nullptr;
    }
};

Dictionary readDictionary(const QString& programFolder, const QString& language)
{
    engine::Table dic(QStringLiteral("TblDic"));
    dic.setFolder(programFolder);
    dic.setFileName(QString::fromLatin1(store::kDictionaryFile));
    dic.setFilter(QStringLiteral("FLDSRC = 'V1' AND FLDLNG = ") + quoted(language));
    dic.open();
    QHash<QString, VoucherFieldInfo> byName;
    using namespace store::DictionaryField;
    for (dic.first(); !dic.eof(); dic.next()) {
        const QString name = dic.value(FIELD_NAME).toString().trimmed().toUpper();
        if (name.isEmpty() || byName.contains(name))
            continue;
        byName.insert(name,
            { int(dic.value(FIELD_LEN).toInt()), dic.value(FLDTIT).toString().trimmed(),
                dic.value(FLDCAP).toString().trimmed() });
    }
    dic.close();
    Dictionary d;
    for (int n = 0; n < kFields; ++n) {
        const auto found = byName.constFind(TFrmQ1V::fieldNames().at(n));
        if (found != byName.constEnd())
            d.fields[std::size_t(n)] = *found;
    }
    return d;
}

// Amounts in fixed point with 4 decimals, one entry per currency of the
// project's list.
using Amounts = std::vector<std::int64_t>;

std::int64_t fixed(double amount)
{
    return std::llround(amount * 10000.0);
}

} // namespace

namespace {

// Without a description column the labels go beside the amount and the
// currency.
void placeLabels(VoucherPagePlan& p)
{
    if (!p.amount || p.labelAt != -1)
        return;
    p.labelAt = 0;
    const int k = p.amountAt;
    const int l = p.currencyAt;
    if (k < 23 || (l >= 0 && l < 23))
        p.labelAt = l - k >= 39 ? k + 16 : l + 4;
}

} // namespace

VoucherPagePlan planVoucherPage(const QString& fieldLetters,
    const std::function<const VoucherFieldInfo*(int field)>& dictionary)
{
    VoucherPagePlan p;
    auto fieldOf = [](QChar c) { return c.unicode() >= u'a' && c.unicode() <= u'y' ? int(c.unicode() - u'a') : -1; };
    for (QChar c : fieldLetters) {
        const int n = fieldOf(c);
        if (n < 0)
            continue;
        if (const VoucherFieldInfo* info = dictionary(n))
            p.totalWidth += info->length;
    }
    if (p.totalWidth > 180) {
        p.tooWide = true;
        return p;
    }
    p.landscape = p.totalWidth > 130;
    p.pageWidth = p.landscape ? 1232 : 837;
    if (p.totalWidth > 0) {
        p.unlimitedScale = float(p.pageWidth) / float(p.totalWidth) * 1.15f;
        p.fontSize = std::min(11, int(std::lround(p.unlimitedScale / 1.2f)));
    } else {
        // nothing to print: no scale to learn, the largest one will do
        p.unlimitedScale = 15;
        p.fontSize = 11;
    }
    p.scale = std::min(p.unlimitedScale, 15.0f);
    const double g = p.scale;

    int at = 0;
    for (QChar c : fieldLetters) {
        const int n = fieldOf(c);
        if (n < 0)
            continue;
        if (n == kAmountField) {
            p.amountAt = at;
            p.amount = true;
        } else if (n == kCurrencyField) {
            p.currencyAt = at;
        } else if (n == kDescriptionField) {
            p.labelAt = at;
        }
        const VoucherFieldInfo* info = dictionary(n);
        if (!info)
            continue;
        int chars = info->length;
        if (chars > 10)
            chars = int(std::lround(chars * 0.8));
        p.columns.push_back({ n, double(std::lround(at * g)), double(std::lround(chars * g)), info->caption });
        at += chars;
        if (n == kAmountField || n == kCurrencyField)
            ++at;
    }

    placeLabels(p);
    return p;
}

namespace {

// Copies the period's vouchers into the flat layout block by block: the
// voucher fields move as stored bytes where both layouts store them alike,
// the credit accounts' descriptions come from a map by series digit and code.
class FlatCopy {
public:
    FlatCopy(engine::DbfFile& in, engine::DbfFile& out, QHash<QString, QString> descriptions)
        : in_(in), out_(out), descriptions_(std::move(descriptions)), blank_(std::size_t(out.recordLength()))
    {
        for (int j = 0; j < out_.fieldCount(); ++j) {
            const engine::FieldDef& def = out_.fields()[std::size_t(j)];
            const int i = in_.fieldIndex(def.name);
            if (i < 0)
                continue;
            const engine::FieldDef& source = in_.fields()[std::size_t(i)];
            moves_.push_back({ j, i, source.type == def.type && source.length == def.length
                    && source.decimals == def.decimals && in_.codePage().number() == out_.codePage().number() });
        }
        for (int n = 0; n < 5; ++n) {
            code_[std::size_t(n)] = in_.fieldIndex(QStringLiteral("VOUA%1C").arg(n));
            name_[std::size_t(n)] = out_.fieldIndex(QStringLiteral("VOUB%1C").arg(n));
        }
    }

    void run()
    {
        engine::RecordAppender appender(out_);
        for (const engine::RecordView& r : engine::RecordScan(in_))
            copy(r.data(), appender.add().data());
        appender.flush();
    }

private:
    // where each voucher field of the flat layout comes from
    struct Move {
        int to, from;
        bool raw;
    };

    // to is a blank record of the flat layout
    void copy(const char* from, char* to)
    {
        for (const Move& m : moves_) {
            const engine::FieldDef& t = out_.fields()[std::size_t(m.to)];
            if (m.raw)
                std::memcpy(to + t.offset, from + in_.fields()[std::size_t(m.from)].offset, std::size_t(t.length));
            else
                out_.setValue(to, m.to, in_.value(from, m.from));
        }
        for (int n = 0; n < 5; ++n) {
            if (code_[std::size_t(n)] < 0 || name_[std::size_t(n)] < 0)
                continue;
            const QString c = in_.value(from, code_[std::size_t(n)]).toString().trimmed();
            if (c.isEmpty())
                continue;
            if (const QByteArray* bytes = storedName(QString::number(n) + c, name_[std::size_t(n)]))
                std::memcpy(to + out_.fields()[std::size_t(name_[std::size_t(n)])].offset, bytes->constData(),
                    std::size_t(bytes->size()));
        }
    }

    // each description as the flat table stores it
    const QByteArray* storedName(const QString& key, int field)
    {
        auto it = stored_.constFind(key);
        if (it == stored_.constEnd()) {
            const auto found = descriptions_.constFind(key);
            if (found == descriptions_.constEnd())
                return nullptr;
            out_.blankRecord(blank_.data());
            out_.setValue(blank_.data(), field, engine::Value(*found));
            const engine::FieldDef& def = out_.fields()[std::size_t(field)];
            it = stored_.insert(key, QByteArray(blank_.data() + def.offset, def.length));
        }
        return &*it;
    }

    engine::DbfFile& in_;
    engine::DbfFile& out_;
    QHash<QString, QString> descriptions_;
    std::vector<Move> moves_;
    std::array<int, 5> code_ {}, name_ {};
    std::vector<char> blank_;
    QHash<QString, QByteArray> stored_;
};

class VoucherReportBuilder : public FamilyBuilder {
public:
    explicit VoucherReportBuilder(ReportRun& run) : FamilyBuilder(run), flat_(run.flat()) {}
    ~VoucherReportBuilder() override
    {
        if (shaped_)
            restoreLayout();
    }

protected:
    bool plan() override;
    bool gatherVouchers() override;
    bool compute() override;
    bool layOut() override;
    bool deliver() override;

private:
    void readDefinition();
    void loadCurrencies();
    void shapeLayout();
    void restoreLayout();
    bool needsMirror() const;
    void exec(const QString& sql);
    void mirror();
    QHash<QString, QString> accountDescriptions() const;
    void flatCopy();
    QString sortValue(engine::Query& q, int k) const;
    void writeHeading(engine::Query& q, int k);
    void writeAmounts(const Amounts& amounts, const QString& label, double left, bool total = false);
    void writeMarker(const char* marker);
    double g() const { return plan_.scale; }
    int currencyIndex(const QString& code) const;
    void writeLines();
    void startGroups(engine::Query& q);
    void writeVoucher(engine::Query& q);
    void endGroups(engine::Query& q);

    TFrmQ1V& flat_;
    QString filter_;
    QString dateFormat_;
    QString indexLine_;
    std::array<int, 2> sort_ { -1, -1 };
    std::array<bool, 2> group_ {};
    std::array<bool, 2> subtotal_ {};
    bool details_ = false;
    VoucherPagePlan plan_;
    std::vector<QString> codes_;
    bool twoDecimals_ = false;
    std::array<Amounts, 2> sub_;
    Amounts grand_;
    std::array<QString, 2> previous_; // the sort values of the group being written
    std::array<QString, 2> labels_;   // the subtotals' labels, outer level first
    bool shaped_ = false;
    std::unique_ptr<engine::DbfFile> lines_;
    std::optional<RowWriter> writer_;
};

void VoucherReportBuilder::readDefinition()
{
    filter_ = def_.horizontalText();
    for (int k = 0; k < 2; ++k) {
        sort_[k] = def_.sortField(k);
        group_[k] = def_.groupsBy(k);
        subtotal_[k] = def_.subtotals(k);
    }
    details_ = def_.withDetails();
    // the user's date order and separator, the year in full
    dateFormat_ = fullYearDateFormat();
}

// The fields' widths decide the page; a report wider than a landscape page
// is refused.
bool VoucherReportBuilder::plan()
{
    readDefinition();
    const Dictionary dictionary = readDictionary(ctx_.app.programFolder, ctx_.app.languageCode);
    plan_ = planVoucherPage(def_.verticalText(), [&](int n) { return dictionary(n); });
    if (plan_.tooWide) {
        ctx_.dialogs.error(kyo::tr(N_("Too wide to print")));
        return false;
    }
    loadCurrencies();
    if (sort_[0] >= 0) {
        indexLine_ = kyo::tr(N_("Index")) + QStringLiteral(" : ");
        for (int k = 0; k < 2; ++k)
            if (sort_[k] >= 0)
                indexLine_ += QLatin1Char('(')
                    + (dictionary(sort_[k]) ? dictionary(sort_[k])->shortCaption : QString()) + QLatin1Char(')');
    }
    return true;
}

// The period's vouchers, their mirror when the credit side matters, and the
// flat copy with the credit accounts' descriptions.
bool VoucherReportBuilder::gatherVouchers()
{
    store::copyTemplateToScratch(ctx_.app.programFolder, QStringLiteral("KyoVou.dbf"), folder_,
        QString::fromLatin1(store::Scratch::kNix1));
    run_.FillPeriodVouchers({});
    if (needsMirror())
        mirror();
    flatCopy();
    return true;
}

bool VoucherReportBuilder::compute()
{
    lines_ = engine::DbfFile::open(
        store::scratchPath(folder_, QString::fromLatin1(store::Scratch::kNix1)), engine::OpenMode::Exclusive);
    writer_.emplace(*lines_, run_.row());
    writeLines();
    writer_->flush();
    writer_.reset();
    lines_.reset();
    return true;
}

bool VoucherReportBuilder::layOut()
{
    shapeLayout();
    store::openScratchTable(flat_.table(), folder_, QString::fromLatin1(store::Scratch::kNix1));
    QString filterText = filter_;
    if (!indexLine_.isEmpty())
        filterText += QLatin1Char('\n') + indexLine_;
    run_.SetFlatHeader(kyo::tr(N_("Vouchers")), filterText);
    flat_.data(5).alignment = reportengine::HAlign::Left;
    flat_.data(10).alignment = reportengine::HAlign::Left;
    flat_.data(12).alignment = reportengine::HAlign::Left;
    // the period text keeps its width on a portrait page too
    reportengine::Control& period = flat_.report().control(QStringLiteral("LblPer"));
    period.left = plan_.pageWidth - kPeriodWidth;
    return true;
}

bool VoucherReportBuilder::deliver()
{
    run_.ShowFlatReport();
    return true;
}

void VoucherReportBuilder::loadCurrencies()
{
    engine::Table table(QStringLiteral("TblCur"));
    table.setFolder(folder_);
    table.setFileName(QStringLiteral("KyoCur.dbf"));
    QString selected;
    currency::Currencies list(table, selected);
    list.LoadCurList();
    codes_.clear();
    twoDecimals_ = false;
    for (const currency::CurrencyEntry& e : list.CurList) {
        codes_.push_back(e.code);
        twoDecimals_ = twoDecimals_ || e.decimals == QLatin1Char('2');
    }
    sub_[0].assign(codes_.size(), 0);
    sub_[1].assign(codes_.size(), 0);
    grand_.assign(codes_.size(), 0);
}

void VoucherReportBuilder::shapeLayout()
{
    shaped_ = true;
    reportengine::Report& r = flat_.report();
    r.orientation = plan_.landscape ? reportengine::Orientation::Landscape : reportengine::Orientation::Portrait;
    flat_.hideAllColumns();
    for (int n = 0; n < kFields; ++n) {
        flat_.header(n).caption.clear();
        reportengine::setFontSize(flat_.header(n), plan_.fontSize);
        reportengine::setFontSize(flat_.data(n), plan_.fontSize);
        flat_.data(n).dateFormat = dateFormat_;
    }
    const double line = reportengine::lineHeight(plan_.fontSize);
    r.band(QStringLiteral("QRBCol"))->height = std::max(18.0, line + 4);
    r.band(QStringLiteral("QRBDet"))->height = std::max(14.0, line);
    for (const VoucherPagePlan::Column& c : plan_.columns) {
        reportengine::Control& h = flat_.header(c.field);
        flat_.placeColumn(c.field, c.left, c.width);
        h.caption = c.caption;
    }
    r.control(QStringLiteral("QLin01")).width = plan_.pageWidth;
    flat_.data(kAmountField).mask = twoDecimals_ ? QStringLiteral("#,##0.00") : QStringLiteral("#,##0");
}

// The layout is shared with the other flat reports: leave it as they
// expect to find it.
void VoucherReportBuilder::restoreLayout()
{
    reportengine::Report& r = flat_.report();
    for (int n = 0; n < kFields; ++n) {
        reportengine::setFontSize(flat_.header(n), 8);
        reportengine::setFontSize(flat_.data(n), 8);
        flat_.data(n).dateFormat = reportengine::Control().dateFormat;
    }
    r.control(QStringLiteral("LblPer")).left = 1232 - kPeriodWidth;
    r.band(QStringLiteral("QRBCol"))->height = 18;
    r.band(QStringLiteral("QRBDet"))->height = 14;
    flat_.data(kAmountField).mask.clear();
}

bool VoucherReportBuilder::needsMirror() const
{
    // field names are case-blind: the filter builder writes them in upper case
    static const QRegularExpression creditSide(QStringLiteral("Vou[AB][0-4]C"), QRegularExpression::CaseInsensitiveOption);
    if (filter_.contains(creditSide))
        return true;
    for (int k = 0; k < 2; ++k)
        if (sort_[k] >= 7 && sort_[k] <= 16)
            return true;
    return false;
}

void VoucherReportBuilder::exec(const QString& sql)
{
    engine::Query& q = ctx_.dm.QryTmp;
    q.close();
    q.clearParams();
    q.setFolder(folder_);
    q.setSql(sql);
    q.exec();
    q.close();
}

// Every voucher a second time, seen from the other side: accounts of each
// series exchanged and the amount negated.
void VoucherReportBuilder::mirror()
{
    store::copyToScratch(store::scratchPath(folder_, QString::fromLatin1(store::Scratch::kNix1)), folder_,
        QString::fromLatin1(store::Scratch::kNix2));
    QString set = QStringLiteral("VOUAMT = -VOUAMT");
    for (int n = 0; n < 5; ++n) {
        const QString dr = QStringLiteral("VOUA%1D").arg(n);
        const QString cr = QStringLiteral("VOUA%1C").arg(n);
        set += QStringLiteral(", ") + dr + QStringLiteral(" = ") + cr + QStringLiteral(", ") + cr + QStringLiteral(" = ") + dr;
    }
    exec(QStringLiteral("UPDATE Nix2.dbf SET ") + set);
    exec(QStringLiteral("INSERT INTO Nix1.dbf SELECT * FROM Nix2.dbf"));
}

// The accounts' descriptions by series digit and code, the first of a code.
QHash<QString, QString> VoucherReportBuilder::accountDescriptions() const
{
    QHash<QString, QString> descriptions;
    engine::Table acc(QStringLiteral("TblAcc"));
    acc.setFolder(folder_);
    acc.setFileName(QStringLiteral("KyoAcc.dbf"));
    acc.open();
    using namespace store::AccountField;
    for (acc.first(); !acc.eof(); acc.next()) {
        const QString key = acc.value(ACCSER).toString().trimmed() + acc.value(ACCCOD).toString().trimmed();
        if (!descriptions.contains(key))
            descriptions.insert(key, acc.value(ACCDES).toString());
    }
    acc.close();
    return descriptions;
}

// The flat copy of the period's vouchers with the credit accounts'
// descriptions (Nix2.dbf), then an empty output table in Nix1.dbf: the
// flat layout with room for headings.
void VoucherReportBuilder::flatCopy()
{
    store::copyTemplateToScratch(ctx_.app.programFolder, QStringLiteral("KyoV1u.dbf"), folder_,
        QString::fromLatin1(store::Scratch::kNix2));
    {
        auto in = engine::DbfFile::open(store::scratchPath(folder_, QString::fromLatin1(store::Scratch::kNix1)));
        auto out = engine::DbfFile::open(
            store::scratchPath(folder_, QString::fromLatin1(store::Scratch::kNix2)), engine::OpenMode::Exclusive);
        FlatCopy(*in, *out, accountDescriptions()).run();
    }
    engine::FieldList output = store::flatVoucherLayout();
    output[std::size_t(kDescriptionField)].length = kOutputDescriptionWidth;
    engine::DbfFile::create(store::scratchPath(folder_, QString::fromLatin1(store::Scratch::kNix1)), output);
}

// A sort value as text; a date as the report prints it.
QString VoucherReportBuilder::sortValue(engine::Query& q, int k) const
{
    const engine::Value v = q.value(sort_[k]);
    return v.isDate() ? app::formatDate(v.toDate(), dateFormat_) : v.toString();
}

void VoucherReportBuilder::writeHeading(engine::Query& q, int k)
{
    QString text = sortValue(q, k).trimmed();
    if (isCreditAccount(sort_[k]))
        text += QStringLiteral(", ") + q.value(sort_[k] + 1).toString().trimmed();
    run_.row()[kDescriptionField] = engine::Value(text);
    run_.row()[TFrmQ1V::kMarkerField]
        = engine::Value(QStringLiteral("{N") + fourDigits((k + 1 + plan_.labelAt) * g()) + fourDigits(20 * g()));
    writer_->write();
}

void VoucherReportBuilder::writeAmounts(const Amounts& amounts, const QString& label, double left, bool total)
{
    bool first = true;
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        if (std::abs(double(amounts[i]) / 10000.0) <= 0.001)
            continue;
        run_.row()[kCurrencyField] = engine::Value(codes_[i]);
        run_.row()[kAmountField] = engine::Value(double(amounts[i]) / 10000.0);
        if (first)
            run_.row()[kDescriptionField] = engine::Value(label);
        first = false;
        run_.row()[TFrmQ1V::kMarkerField] = engine::Value(
            QStringLiteral("{n") + fourDigits(left) + fourDigits(20 * g()) + (total ? QStringLiteral("T") : QString()));
        writer_->write();
    }
}

void VoucherReportBuilder::writeMarker(const char* marker)
{
    run_.row()[TFrmQ1V::kMarkerField] = engine::Value(QString::fromLatin1(marker));
    writer_->write();
}

int VoucherReportBuilder::currencyIndex(const QString& code) const
{
    for (std::size_t i = 0; i < codes_.size(); ++i)
        if (codes_[i] == code)
            return int(i);
    return -1;
}

// The lines from one sorted, filtered query over the flat copy, in a
// single pass: headings where a grouped sort value changes, the details,
// the subtotals where a level breaks, then the totals per currency.
void VoucherReportBuilder::writeLines()
{
    QString sql = QStringLiteral("SELECT * FROM Nix2.dbf");
    if (filter_.size() > 1)
        sql += QStringLiteral(" WHERE ") + filter_;
    if (sort_[0] >= 0) {
        sql += QStringLiteral(" ORDER BY ") + TFrmQ1V::fieldNames().at(sort_[0]);
        if (sort_[1] >= 0)
            sql += QStringLiteral(", ") + TFrmQ1V::fieldNames().at(sort_[1]);
    }
    engine::Query q(QStringLiteral("QryQr1"));
    q.setFolder(folder_);
    q.setSql(sql);
    q.open();
    previous_ = { QStringLiteral("#"), QStringLiteral("#") };
    const QString subLabel = kyo::tr(N_("SubTotal"));
    labels_ = { subLabel.toUpper(), subLabel };
    q.first();
    while (!q.eof()) {
        startGroups(q);
        writeVoucher(q);
        q.next();
        if (plan_.amount)
            endGroups(q);
    }
    q.close();
    if (plan_.amount) {
        writeMarker("{L");
        writeAmounts(grand_, kyo::tr(N_("Total")), (plan_.labelAt + 3) * g(), true);
    }
    writeMarker("{L");
}

// A new value of a sort level starts its group: its heading when the level
// is grouped, its subtotals from zero; a new outer group restarts the inner.
void VoucherReportBuilder::startGroups(engine::Query& q)
{
    for (int k = 0; k < 2; ++k) {
        if (sort_[k] < 0)
            continue;
        const QString v = sortValue(q, k);
        if (v == previous_[std::size_t(k)])
            continue;
        previous_[std::size_t(k)] = v;
        if (group_[k])
            writeHeading(q, k);
        std::fill(sub_[k].begin(), sub_[k].end(), 0);
        if (k == 0)
            previous_[1] = QStringLiteral("#");
    }
}

// The voucher's line when details print, and its amount in the sums.
void VoucherReportBuilder::writeVoucher(engine::Query& q)
{
    const double amount = q.value(kAmountField).toDouble();
    const int currency = currencyIndex(q.value(kCurrencyField).toString().trimmed());
    if (details_) {
        const int fields = std::min(q.fieldCount(), kFields);
        for (int i = 0; i < fields; ++i)
            run_.row()[std::size_t(i)] = q.value(i);
        // a description that reads like a line marker stays a text
        const QString marker = run_.row()[TFrmQ1V::kMarkerField].toString();
        if (marker.size() > 1 && marker.at(0) == QLatin1Char('{'))
            run_.row()[TFrmQ1V::kMarkerField] = engine::Value(QLatin1Char(' ') + marker);
        writer_->write();
    }
    if (currency >= 0) {
        const std::int64_t a = fixed(amount);
        sub_[0][std::size_t(currency)] += a;
        sub_[1][std::size_t(currency)] += a;
        grand_[std::size_t(currency)] += a;
    }
}

// With the query on the next voucher (or at its end): the subtotals of the
// levels that break there, inner level first, a thin rule after the outer.
void VoucherReportBuilder::endGroups(engine::Query& q)
{
    const bool last = q.eof();
    for (int k = 1; k >= 0; --k) {
        if (sort_[0] >= 0 && !last && sortValue(q, 0) != previous_[0])
            previous_[1] = QStringLiteral("#");
        if (sort_[k] < 0)
            continue;
        const bool breaks = last || sortValue(q, k) != previous_[std::size_t(k)];
        if (!breaks || !subtotal_[k])
            continue;
        writeAmounts(sub_[k], labels_[std::size_t(k)], (k + 1 + plan_.labelAt) * g());
        if (k == 0)
            writeMarker("{l");
    }
}

} // namespace

void buildVoucherReport(ReportRun& run)
{
    VoucherReportBuilder(run).build();
}

} // namespace kyo::reports
