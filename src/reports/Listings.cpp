#include "reports/Listings.h"
#include "core/DateFormats.h"

#include "core/AppState.h"
#include "core/Translation.h"
#include "engine/EngineError.h"
#include "core/Dialogs.h"
#include "core/StepBuilder.h"
#include "reportengine/PreparedReport.h"
#include "reports/ReportRun.h"
#include "store/TDM1.h"

namespace kyo::reports {

namespace {

struct ListingSpec {
    const char* columns;
    const char* groupField; // empty: no group band
};

const ListingSpec kSpecs[5] = {
    { "6048200032032032096CodDesTypLevCurBud", "AccSer" },
    { "2032200000000000000CodDes", "PyrSer" },
    { "4032032080120000000NamDecDatRat", "" },
    { "2024240000000000000LetDes", "" },
    { "6080090100060060040DatSrcTgtActLevSum", "ImpPrj" },
};

// A text as a literal of the layout's expressions.
QString literal(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

QString tableOf(int tag)
{
    return QStringLiteral("Kyo") + QStringLiteral("AccPyrCurPreImp").mid(3 * tag - 3, 3) + QStringLiteral(".dbf");
}

} // namespace

int Listings::tagOfName(const QString& name)
{
    static const char* const names[] = { "accounts", "lists", "currencies", "predefined", "imports" };
    for (int i = 0; i < 5; ++i)
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

QString Listings::statement(int tag, const std::array<int, 5>& seriesCount)
{
    QStringList lines { QStringLiteral("SELECT * FROM ") + tableOf(tag) };
    switch (tag) {
    case 1: {
        QString list = QStringLiteral("(");
        for (int n = 0; n < 5; ++n)
            if (seriesCount[std::size_t(n)] != 0)
                list += QLatin1Char('\'') + QString::number(n) + QStringLiteral("',");
        if (list.endsWith(QLatin1Char(',')))
            list.back() = QLatin1Char(')');
        else
            return {}; // no series in use: nothing to list
        lines << QStringLiteral(" WHERE AccSer IN ") + list << QStringLiteral(" ORDER BY AccSer") << QStringLiteral(", AccCod");
        break;
    }
    case 2:
        lines << QStringLiteral(" ORDER BY PyrSer");
        break;
    case 4:
        lines << QStringLiteral(" WHERE PreLet < \"a\"") << QStringLiteral(" ORDER BY PreLet");
        break;
    case 5:
        lines << QStringLiteral(" ORDER BY ImpPrj");
        break;
    default:
        break;
    }
    return lines.join(QLatin1Char('\n'));
}

namespace {

// A listing: one project table straight from one statement on the list
// layout, always to the preview.
class ListingBuilder : public app::StepBuilder {
public:
    ListingBuilder(Listings::Context& context, TFrmQ1L& layout, int tag) : ctx_(context), layout_(layout), tag_(tag)
    {
    }
    ~ListingBuilder() override { layout_.query().close(); }

    bool shown() const { return shown_; }

protected:
    bool plan() override { return tag_ >= 1 && tag_ <= 5 && !ctx_.app.projectFolder.isEmpty(); }
    bool compute() override;
    bool layOut() override;
    bool deliver() override;

private:
    void setHeader();
    void setColumns();

    Listings::Context& ctx_;
    TFrmQ1L& layout_;
    const int tag_;
    bool shown_ = false;
};

// The records: an empty result says "No records" and shows nothing.
bool ListingBuilder::compute()
{
    engine::Query& q = layout_.query();
    q.close();
    const QString sql = Listings::statement(tag_, ctx_.dm.state.seriesCount);
    if (!sql.isEmpty()) {
        q.setFolder(ctx_.app.projectFolder);
        q.setSql(sql);
        q.open();
    }
    if (sql.isEmpty() || q.isEmpty()) {
        ctx_.dialogs.information(kyo::tr(N_("No records")));
        return false;
    }
    return true;
}

bool ListingBuilder::layOut()
{
    setHeader();
    setColumns();
    return true;
}

bool ListingBuilder::deliver()
{
    reportengine::Report& r = layout_.report();
    reportengine::Control& pages = r.control(QStringLiteral("XprPag"));
    pages.expression = QStringLiteral("''");
    std::optional<reportengine::PreparedReport> prepared
        = prepareReport(ctx_.dialogs, r.title, 0, [&r] { return reportengine::Prepare(r); });
    if (!prepared)
        return false; // stopped by the user
    pages.expression = ReportRun::PageCountExpr(prepared->pageCount());
    ctx_.output.helpTopic = 0; // listings have no page of their own
    shown_ = ctx_.output.deliver(r, *prepared, kyo::tr(N_("Preview")), 1);
    return shown_;
}

// The print date, the group headings and what an export says above its table.
void ListingBuilder::setHeader()
{
    const int tag = tag_;
    TFrmQ1L& l = layout_;
    reportengine::Report& r = l.report();
    r.title = kyo::tr(N_("Listing"));
    r.control(QStringLiteral("LblDat")).caption
        = kyo::tr(N_("Print Date ")) + app::formatDate(ctx_.app.today, ctx_.app.dateFormats.longFormat).trimmed();
    r.control(QStringLiteral("LblCmp")).caption = ctx_.app.companyName;

    const ListingSpec& listing = kSpecs[tag - 1];
    const QString groupField = QString::fromLatin1(listing.groupField);
    l.setGroup(!groupField.isEmpty(), groupField);
    QString hd1 = QStringLiteral("''");
    QString hd2 = QStringLiteral("''");
    if (tag == 1) {
        const auto& names = ctx_.dm.state.seriesName;
        auto name = [&](int n) { return literal(names[std::size_t(n)].trimmed()); };
        hd1 = QStringLiteral("if(AccSer='0',%1,if(AccSer='1',%2,if(AccSer='2',%3,if(AccSer='3',%4,%5))))")
                  .arg(name(0), name(1), name(2), name(3), name(4));
    } else if (tag == 2) {
        hd1 = QStringLiteral("if(PYRSER='D',") + literal(kyo::tr(N_("Description"))) + QLatin1Char(',')
            + literal(kyo::tr(N_("Payer/Payee"))) + QLatin1Char(')');
    } else if (tag == 5) {
        hd1 = QStringLiteral("IMPPRJ");
        hd2 = QStringLiteral("IMPSRC");
    }
    r.control(QStringLiteral("XprHd1")).expression = hd1;
    r.control(QStringLiteral("XprHd2")).expression = hd2;
    // the headings' columns in a spreadsheet
    const char* heading = tag == 1 ? N_("Series") : tag == 2 ? N_("List") : tag == 5 ? N_("Project") : N_("Group heading");
    r.control(QStringLiteral("XprHd1")).exportCaption = kyo::tr(heading);
    r.control(QStringLiteral("XprHd2")).exportCaption = kyo::tr(tag == 5 ? N_("Source") : N_("Heading"));
    r.exportInfo = reportengine::Report::ExportInfo();
    r.exportInfo.project = ctx_.app.projectName;
    r.exportInfo.printDate = r.control(QStringLiteral("LblDat")).caption;
}

// The columns of the listing's column string, their captions and the
// expressions of the columns that are not a plain field.
void ListingBuilder::setColumns()
{
    const int tag = tag_;
    TFrmQ1L& l = layout_;
    const ListingSpec& listing = kSpecs[tag - 1];
    const QString prefix = tableOf(tag).mid(3, 3);
    l.applyColumns(QString::fromLatin1(listing.columns), prefix);
    for (int i = 0; i < TFrmQ1L::kColumns; ++i) {
        l.caption(i).caption.clear();
        l.caption(i).alignment = reportengine::HAlign::Left;
        l.column(i).alignment = reportengine::HAlign::Left;
        l.column(i).mask.clear();
        QString format = ctx_.app.dateFormats.shortFormat;
        l.column(i).dateFormat = format.isEmpty() ? QStringLiteral("dd.MM.yyyy") : format;
    }
    auto captions = [&](std::initializer_list<const char*> texts) {
        int i = 0;
        for (const char* t : texts)
            l.caption(i++).caption = kyo::tr(t);
    };
    switch (tag) {
    case 1:
        captions({ N_("Account "), N_("Description"), N_("Type"), N_("Lev"), N_("Cur"), N_("Budget") });
        l.column(5).expression = QStringLiteral("AccBud");
        l.column(5).mask = QStringLiteral("#,##0.00");
        l.column(5).alignment = reportengine::HAlign::Right;
        break;
    case 3:
        captions({ N_("Cur"), N_("Deci"), N_("Date"), N_("Rate") });
        l.column(3).expression = QStringLiteral("CurRat");
        l.column(3).mask = QStringLiteral("#,##0.00000000");
        l.column(3).alignment = reportengine::HAlign::Right;
        l.column(1).alignment = reportengine::HAlign::Center;
        break;
    case 5:
        captions({ N_("Date"), N_("Source"), N_("Target"), N_("Action"), N_("Level"), N_("Summary") });
        l.column(1).expression = QStringLiteral("[ImpVS0] + ' - ' + [ImpVS1]");
        l.column(2).expression = QStringLiteral("[ImpVT0] + ' - ' + [ImpVT1]");
        l.column(5).expression = QStringLiteral("if(ImpSum,'**','--')");
        break;
    default:
        break;
    }
    l.caption(3).alignment = l.column(3).alignment;
}

} // namespace

bool Listings::RunListing(int tag)
{
    try {
        ListingBuilder builder(ctx_, layout_, tag);
        builder.build();
        return builder.shown();
    } catch (const engine::EngineError& e) {
        layout_.query().close();
        ctx_.dialogs.engineError(e);
        return false;
    }
}

} // namespace kyo::reports
