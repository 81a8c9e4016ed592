#include "reports/VoucherReport.h"
#include "core/DateFormats.h"

#include "core/AppState.h"
#include "core/Translation.h"
#include "currency/Currencies.h"
#include "engine/Query.h"
#include "engine/RecordScan.h"
#include "engine/Table.h"
#include "core/Dialogs.h"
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

    if (p.amount && p.labelAt == -1) {
        p.labelAt = 0;
        const int k = p.amountAt;
        const int l = p.currencyAt;
        if (k < 23 || (l >= 0 && l < 23))
            p.labelAt = l - k >= 39 ? k + 16 : l + 4;
    }
    return p;
}

namespace {

class VoucherReportBuilder {
public:
    explicit VoucherReportBuilder(ReportRun& run)
        : run_(run)
        , ctx_(run.context())
        , folder_(ctx_.app.projectFolder)
        , flat_(run.flat())
    {
    }

    void build()
    {
        const ReportDefinition d = run_.def();
        const QString letters = d.verticalText();
        filter_ = d.horizontalText();
        for (int k = 0; k < 2; ++k) {
            sort_[k] = d.sortField(k);
            group_[k] = d.groupsBy(k);
            subtotal_[k] = d.subtotals(k);
        }
        details_ = d.withDetails();

        // 1. Width and page
        const Dictionary dictionary = readDictionary(ctx_.app.programFolder, ctx_.app.languageCode);
        plan_ = planVoucherPage(letters, [&](int n) { return dictionary(n); });
        if (plan_.tooWide) {
            ctx_.dialogs.error(kyo::tr(N_("Too wide to print")));
            return;
        }
        loadCurrencies();
        shapeLayout();
        QString indexLine;
        if (sort_[0] >= 0) {
            indexLine = kyo::tr(N_("Index")) + QStringLiteral(" : ");
            for (int k = 0; k < 2; ++k)
                if (sort_[k] >= 0)
                    indexLine += QLatin1Char('(') + (dictionary(sort_[k]) ? dictionary(sort_[k])->shortCaption : QString())
                        + QLatin1Char(')');
        }

        // 5. to 7. The period's vouchers, their mirror when the credit side
        // matters, and the flat copy with the credit accounts' descriptions
        store::copyTemplateToScratch(ctx_.app.programFolder, QStringLiteral("KyoVou.dbf"), folder_,
            QString::fromLatin1(store::Scratch::kNix1));
        run_.FillPeriodVouchers({});
        if (needsMirror())
            mirror();
        flatCopy();

        // 8. Lines, then 9. the page
        lines_ = engine::DbfFile::open(
            store::scratchPath(folder_, QString::fromLatin1(store::Scratch::kNix1)), engine::OpenMode::Exclusive);
        writeLines();
        flushRows();
        lines_.reset();
        openOutput();
        QString filterText = filter_;
        if (!indexLine.isEmpty())
            filterText += QLatin1Char('\n') + indexLine;
        run_.SetFlatHeader(kyo::tr(N_("Vouchers")), filterText);
        flat_.data(5).alignment = reportengine::HAlign::Left;
        flat_.data(10).alignment = reportengine::HAlign::Left;
        flat_.data(12).alignment = reportengine::HAlign::Left;
        // the period text keeps its width on a portrait page too
        reportengine::Control& period = flat_.report().control(QStringLiteral("LblPer"));
        period.left = plan_.pageWidth - kPeriodWidth;
        run_.ShowFlatReport();
        restoreLayout();
    }

private:
    void loadCurrencies()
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

    void shapeLayout()
    {
        // the user's date order and separator, the year in full
        dateFormat_ = ctx_.app.dateFormats.shortFormat;
        if (dateFormat_.isEmpty())
            dateFormat_ = QStringLiteral("dd.MM.yyyy");
        else if (!dateFormat_.contains(QLatin1String("yyyy")))
            dateFormat_.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        reportengine::Report& r = flat_.report();
        r.orientation = plan_.landscape ? reportengine::Orientation::Landscape : reportengine::Orientation::Portrait;
        flat_.hideAllColumns();
        for (int n = 0; n < kFields; ++n) {
            flat_.header(n).caption.clear();
            setFontSize(flat_.header(n), plan_.fontSize);
            setFontSize(flat_.data(n), plan_.fontSize);
            flat_.data(n).dateFormat = dateFormat_;
        }
        const double line = plan_.fontSize * reportengine::kUnitsPerPoint + 3;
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

    static void setFontSize(reportengine::Control& c, double points)
    {
        c.font.pointSize = points;
        c.height = points * reportengine::kUnitsPerPoint + 3;
    }

    // The layout is shared with the other flat reports: leave it as they
    // expect to find it.
    void restoreLayout()
    {
        reportengine::Report& r = flat_.report();
        for (int n = 0; n < kFields; ++n) {
            setFontSize(flat_.header(n), 8);
            setFontSize(flat_.data(n), 8);
            flat_.data(n).dateFormat = reportengine::Control().dateFormat;
        }
        r.control(QStringLiteral("LblPer")).left = 1232 - kPeriodWidth;
        r.band(QStringLiteral("QRBCol"))->height = 18;
        r.band(QStringLiteral("QRBDet"))->height = 14;
        flat_.data(kAmountField).mask.clear();
    }

    bool needsMirror() const
    {
        // field names are case-blind: the filter builder writes them in upper case
        static const QRegularExpression creditSide(
            QStringLiteral("Vou[AB][0-4]C"), QRegularExpression::CaseInsensitiveOption);
        if (filter_.contains(creditSide))
            return true;
        for (int k = 0; k < 2; ++k)
            if (sort_[k] >= 7 && sort_[k] <= 16)
                return true;
        return false;
    }

    void exec(const QString& sql)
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
    void mirror()
    {
        store::copyToScratch(store::scratchPath(folder_, QString::fromLatin1(store::Scratch::kNix1)), folder_,
            QString::fromLatin1(store::Scratch::kNix2));
        QString set = QStringLiteral("VOUAMT = -VOUAMT");
        for (int n = 0; n < 5; ++n) {
            const QString dr = QStringLiteral("VOUA%1D").arg(n);
            const QString cr = QStringLiteral("VOUA%1C").arg(n);
            set += QStringLiteral(", ") + dr + QStringLiteral(" = ") + cr + QStringLiteral(", ") + cr
                + QStringLiteral(" = ") + dr;
        }
        exec(QStringLiteral("UPDATE Nix2.dbf SET ") + set);
        exec(QStringLiteral("INSERT INTO Nix1.dbf SELECT * FROM Nix2.dbf"));
    }

    // The flat copy of the period's vouchers with the credit accounts'
    // descriptions, made block by block: the voucher fields move as stored
    // bytes, the descriptions are looked up in memory.
    void flatCopy()
    {
        QHash<QString, QString> descriptions; // series digit + code
        {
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
        }
        store::copyTemplateToScratch(ctx_.app.programFolder, QStringLiteral("KyoV1u.dbf"), folder_,
            QString::fromLatin1(store::Scratch::kNix2));
        auto in = engine::DbfFile::open(store::scratchPath(folder_, QString::fromLatin1(store::Scratch::kNix1)));
        auto out = engine::DbfFile::open(
            store::scratchPath(folder_, QString::fromLatin1(store::Scratch::kNix2)), engine::OpenMode::Exclusive);

        // where each voucher field of the flat layout comes from
        struct Move {
            int to, from;
            bool raw;
        };
        std::vector<Move> moves;
        for (int j = 0; j < out->fieldCount(); ++j) {
            const engine::FieldDef& def = out->fields()[std::size_t(j)];
            const int i = in->fieldIndex(def.name);
            if (i < 0)
                continue;
            const engine::FieldDef& source = in->fields()[std::size_t(i)];
            moves.push_back({ j, i, source.type == def.type && source.length == def.length
                    && source.decimals == def.decimals && in->codePage().number() == out->codePage().number() });
        }
        std::array<int, 5> code {}, name {};
        for (int n = 0; n < 5; ++n) {
            code[std::size_t(n)] = in->fieldIndex(QStringLiteral("VOUA%1C").arg(n));
            name[std::size_t(n)] = out->fieldIndex(QStringLiteral("VOUB%1C").arg(n));
        }
        // each description as the flat table stores it
        std::vector<char> blank(std::size_t(out->recordLength()));
        QHash<QString, QByteArray> stored;
        auto storedName = [&](const QString& key, int field) -> const QByteArray* {
            auto it = stored.constFind(key);
            if (it == stored.constEnd()) {
                const auto found = descriptions.constFind(key);
                if (found == descriptions.constEnd())
                    return nullptr;
                out->blankRecord(blank.data());
                out->setValue(blank.data(), field, engine::Value(*found));
                const engine::FieldDef& def = out->fields()[std::size_t(field)];
                it = stored.insert(key, QByteArray(blank.data() + def.offset, def.length));
            }
            return &*it;
        };

        {
            engine::RecordAppender appender(*out);
            for (const engine::RecordView& r : engine::RecordScan(*in)) {
                const char* from = r.data();
                char* to = appender.add().data();
                for (const Move& m : moves) {
                    const engine::FieldDef& t = out->fields()[std::size_t(m.to)];
                    if (m.raw)
                        std::memcpy(to + t.offset, from + in->fields()[std::size_t(m.from)].offset, std::size_t(t.length));
                    else
                        out->setValue(to, m.to, in->value(from, m.from));
                }
                for (int n = 0; n < 5; ++n) {
                    if (code[std::size_t(n)] < 0 || name[std::size_t(n)] < 0)
                        continue;
                    const QString c = in->value(from, code[std::size_t(n)]).toString().trimmed();
                    if (c.isEmpty())
                        continue;
                    if (const QByteArray* bytes = storedName(QString::number(n) + c, name[std::size_t(n)]))
                        std::memcpy(to + out->fields()[std::size_t(name[std::size_t(n)])].offset, bytes->constData(),
                            std::size_t(bytes->size()));
                }
            }
            appender.flush();
        }
        out.reset();
        in.reset();
        // the output table: the flat layout with room for headings
        engine::FieldList output = store::flatVoucherLayout();
        output[std::size_t(kDescriptionField)].length = kOutputDescriptionWidth;
        engine::DbfFile::create(store::scratchPath(folder_, QString::fromLatin1(store::Scratch::kNix1)), output);
    }

    // The output lines are appended block by block, each from the row
    // buffer as AppendRow would write it (the buffer is blank afterwards).
    void emitRow()
    {
        const std::size_t length = std::size_t(lines_->recordLength());
        if (pending_.size() < (pendingCount_ + 1) * length)
            pending_.resize((pendingCount_ + 1) * length);
        char* record = pending_.data() + pendingCount_ * length;
        lines_->blankRecord(record);
        const int n = std::min<int>(lines_->fieldCount(), int(run_.row().size()));
        for (int i = 0; i < n; ++i) {
            engine::Value& v = run_.row()[std::size_t(i)];
            if (!v.isNull())
                lines_->setValue(record, i, v);
            v = engine::Value();
        }
        if (++pendingCount_ == kLineBlock)
            flushRows();
    }

    void flushRows()
    {
        if (pendingCount_ > 0)
            lines_->append(pending_.data(), std::uint32_t(pendingCount_));
        pendingCount_ = 0;
    }

    void openOutput()
    {
        engine::Table& out = flat_.table();
        out.close();
        out.setFolder(folder_);
        out.setFileName(QString::fromLatin1(store::Scratch::kNix1));
        out.setExclusive(true);
        out.setFilter({});
        out.open();
    }

    // A sort value as text; a date as the report prints it.
    QString sortValue(engine::Query& q, int k) const
    {
        const engine::Value v = q.value(sort_[k]);
        return v.isDate() ? app::formatDate(v.toDate(), dateFormat_) : v.toString();
    }

    void writeHeading(engine::Query& q, int k)
    {
        QString text = sortValue(q, k).trimmed();
        if (isCreditAccount(sort_[k]))
            text += QStringLiteral(", ") + q.value(sort_[k] + 1).toString().trimmed();
        run_.row()[kDescriptionField] = engine::Value(text);
        run_.row()[TFrmQ1V::kMarkerField] = engine::Value(QStringLiteral("{N") + fourDigits((k + 1 + plan_.labelAt) * g())
            + fourDigits(20 * g()));
        emitRow();
    }

    void writeAmounts(const Amounts& amounts, const QString& label, double left, bool total = false)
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
            run_.row()[TFrmQ1V::kMarkerField] = engine::Value(QStringLiteral("{n") + fourDigits(left) + fourDigits(20 * g())
                + (total ? QStringLiteral("T") : QString()));
            emitRow();
        }
    }

    void writeMarker(const char* marker)
    {
        run_.row()[TFrmQ1V::kMarkerField] = engine::Value(QString::fromLatin1(marker));
        emitRow();
    }

    double g() const { return plan_.scale; }

    int currencyIndex(const QString& code) const
    {
        for (std::size_t i = 0; i < codes_.size(); ++i)
            if (codes_[i] == code)
                return int(i);
        return -1;
    }

    void writeLines()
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
        const int fields = std::min(q.fieldCount(), kFields);
        std::array<QString, 2> previous { QStringLiteral("#"), QStringLiteral("#") };
        const QString subLabel = kyo::tr(N_("SubTotal"));
        std::array<QString, 2> labels { subLabel.toUpper(), subLabel };

        q.first();
        while (!q.eof()) {
            for (int k = 0; k < 2; ++k) {
                if (sort_[k] < 0)
                    continue;
                const QString v = sortValue(q, k);
                if (v == previous[std::size_t(k)])
                    continue;
                previous[std::size_t(k)] = v;
                if (group_[k])
                    writeHeading(q, k);
                std::fill(sub_[k].begin(), sub_[k].end(), 0);
                if (k == 0)
                    previous[1] = QStringLiteral("#");
            }
            const double amount = q.value(kAmountField).toDouble();
            const int currency = currencyIndex(q.value(kCurrencyField).toString().trimmed());
            if (details_) {
                for (int i = 0; i < fields; ++i)
                    run_.row()[std::size_t(i)] = q.value(i);
                // a description that reads like a line marker stays a text
                const QString marker = run_.row()[TFrmQ1V::kMarkerField].toString();
                if (marker.size() > 1 && marker.at(0) == QLatin1Char('{'))
                    run_.row()[TFrmQ1V::kMarkerField] = engine::Value(QLatin1Char(' ') + marker);
                emitRow();
            }
            if (currency >= 0) {
                const std::int64_t a = fixed(amount);
                sub_[0][std::size_t(currency)] += a;
                sub_[1][std::size_t(currency)] += a;
                grand_[std::size_t(currency)] += a;
            }
            q.next();
            if (!plan_.amount)
                continue;
            const bool last = q.eof();
            for (int k = 1; k >= 0; --k) {
                if (sort_[0] >= 0 && !last && sortValue(q, 0) != previous[0])
                    previous[1] = QStringLiteral("#");
                if (sort_[k] < 0)
                    continue;
                const bool breaks = last || sortValue(q, k) != previous[std::size_t(k)];
                if (!breaks || !subtotal_[k])
                    continue;
                writeAmounts(sub_[k], labels[std::size_t(k)], (k + 1 + plan_.labelAt) * g());
                if (k == 0)
                    writeMarker("{l");
            }
        }
        q.close();
        if (plan_.amount) {
            writeMarker("{L");
            writeAmounts(grand_, kyo::tr(N_("Total")), (plan_.labelAt + 3) * g(), true);
        }
        writeMarker("{L");
    }

    static constexpr std::size_t kLineBlock = 1024;
    std::unique_ptr<engine::DbfFile> lines_;
    std::vector<char> pending_;
    std::size_t pendingCount_ = 0;

    ReportRun& run_;
    RunContext& ctx_;
    QString folder_;
    TFrmQ1V& flat_;
    QString filter_;
    QString dateFormat_;
    std::array<int, 2> sort_ { -1, -1 };
    std::array<bool, 2> group_ {};
    std::array<bool, 2> subtotal_ {};
    bool details_ = false;
    VoucherPagePlan plan_;
    std::vector<QString> codes_;
    bool twoDecimals_ = false;
    std::array<Amounts, 2> sub_;
    Amounts grand_;
};

} // namespace

void buildVoucherReport(ReportRun& run)
{
    VoucherReportBuilder(run).build();
}

} // namespace kyo::reports
