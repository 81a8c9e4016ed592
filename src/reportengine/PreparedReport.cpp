#include "reportengine/PreparedReport.h"
#include "core/Job.h"
#include "core/Translation.h"
#include "core/DateFormats.h"

#include "engine/Dataset.h"
#include "reportengine/DisplayMask.h"
#include "core/NumberFormat.h"
#include "core/PaperSize.h"
#include "reportengine/Expression.h"
#include "reportengine/PageStore.h"

#include <QHash>
#include <optional>

namespace kyo::reportengine {

namespace {

QString rightTrimmed(QString s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    s.truncate(n);
    return s;
}

} // namespace

class Paginator {
public:
    Paginator(Report& report, PreparedReport& out) : r_(report), out_(out) {}

    void run()
    {
        out_.report_ = &r_;
        out_.pages_ = std::make_shared<PageStore>();
        out_.pageSize_ = r_.pageSize();
        out_.margin_ = r_.marginMillimetres / kMillimetresPerInch * kUnitsPerInch;
        out_.orientation_ = r_.orientation;
        r_.pageNumber_ = 0;
        r_.newPageRequested_ = false;
        limit_ = r_.usableHeight();
        for (Band& b : r_.bands_)
            if (b.kind == BandKind::PageFooter)
                limit_ -= b.height;
        collectGroups();
        detailHeight_ = 0;
        for (const Band& b : r_.bands_)
            if (b.kind == BandKind::Detail) {
                detailHeight_ = b.height;
                break;
            }

        startPage();
        if (engine::Dataset* data = r_.dataset_) {
            fieldIndex_.clear();
            data->first();
            // after the last record the cursor stays on it: group footers
            // and the summary still read the last record's fields
            hasRecord_ = !data->eof();
            bool firstRecord = true;
            while (!data->eof()) {
                printGroupChanges(firstRecord);
                firstRecord = false;
                for (Band& b : r_.bands_)
                    if (b.kind == BandKind::Detail)
                        place(b);
                data->next();
            }
            if (!firstRecord)
                for (auto it = groups_.rbegin(); it != groups_.rend(); ++it)
                    if (it->footer)
                        place(*it->footer);
        }
        for (Band& b : r_.bands_)
            if (b.kind == BandKind::Summary)
                place(b);
        finishPage();
        r_.pageNumber_ = 0;
    }

private:
    struct Group {
        QString expressionText;
        Expression expression;
        Band* header = nullptr;
        Band* footer = nullptr;
        engine::Value last;
    };

    void collectGroups()
    {
        groups_.clear();
        for (Band& b : r_.bands_) {
            if (b.kind != BandKind::GroupHeader && b.kind != BandKind::GroupFooter)
                continue;
            Group* g = nullptr;
            for (Group& existing : groups_)
                if (existing.expressionText == b.groupExpression
                    && ((b.kind == BandKind::GroupHeader && !existing.header)
                        || (b.kind == BandKind::GroupFooter && !existing.footer)))
                    g = &existing;
            if (!g) {
                groups_.push_back({});
                g = &groups_.back();
                g->expressionText = b.groupExpression;
                g->expression = Expression::parse(b.groupExpression);
            }
            (b.kind == BandKind::GroupHeader ? g->header : g->footer) = &b;
        }
    }

    void printGroupChanges(bool firstRecord)
    {
        std::size_t changed = groups_.size();
        std::vector<engine::Value> now;
        now.reserve(groups_.size());
        for (std::size_t i = 0; i < groups_.size(); ++i) {
            now.push_back(groups_[i].expression.evaluate(context()));
            if (changed == groups_.size() && (firstRecord || !(now[i] == groups_[i].last)))
                changed = i;
        }
        if (changed == groups_.size())
            return;
        if (!firstRecord && hasFooterFrom(changed)) {
            // a group ends with the fields of its last record
            engine::Dataset& data = *r_.dataset_;
            data.prior();
            for (std::size_t i = groups_.size(); i-- > changed;)
                if (groups_[i].footer)
                    place(*groups_[i].footer);
            data.next();
        }
        for (std::size_t i = changed; i < groups_.size(); ++i) {
            groups_[i].last = now[i];
            if (groups_[i].header)
                place(*groups_[i].header);
        }
    }

    bool hasFooterFrom(std::size_t level) const
    {
        for (std::size_t i = level; i < groups_.size(); ++i)
            if (groups_[i].footer)
                return true;
        return false;
    }

    ExpressionContext context()
    {
        ExpressionContext ctx;
        ctx.pageNumber = r_.pageNumber_;
        ctx.field = [this](const QString& name) -> std::optional<engine::Value> {
            const int i = fieldIndexOf(name);
            if (i < 0)
                return std::nullopt;
            return r_.dataset_->value(i);
        };
        return ctx;
    }

    int fieldIndexOf(const QString& name)
    {
        if (!hasRecord_)
            return -1;
        auto it = fieldIndex_.constFind(name);
        if (it == fieldIndex_.constEnd())
            it = fieldIndex_.insert(name, r_.dataset_->fieldIndex(name));
        return *it;
    }

    void startPage()
    {
        page_.items.clear();
        ++r_.pageNumber_;
        y_ = 0;
        bodyOnPage_ = false;
        for (Band& b : r_.bands_)
            if (b.kind == BandKind::PageHeader || b.kind == BandKind::ColumnHeader)
                placeHere(b);
        r_.newPageRequested_ = false;
    }

    void finishPage()
    {
        y_ = limit_;
        for (Band& b : r_.bands_)
            if (b.kind == BandKind::PageFooter)
                placeHere(b);
        out_.pages_->append(page_);
        // prepared as a job: each page is a step, and a point where the
        // preparation may stop (it writes nothing but its own pages)
        if (jobs::JobControl* job = jobs::JobControl::current()) {
            job->report(-1, kyo::tr(N_("Preparing page %1")).arg(out_.pages_->count()));
            job->checkStop();
        }
    }

    // A body band: on a new page when asked for or when it does not fit.
    void place(Band& b)
    {
        bool print = true;
        r_.lineKindSet_ = false;
        if (b.beforePrint)
            b.beforePrint(b, print);
        if (!print)
            return;
        // taken now: the bands of a page break print before this one
        const LineKind kind = r_.lineKindSet_ ? r_.lineKind_ : defaultKind(b.kind);
        const bool breakAsked = r_.newPageRequested_ || b.forceNewPage;
        const double needed = b.height + (b.keepWithNext ? detailHeight_ : 0);
        if (bodyOnPage_ && (breakAsked || y_ + needed > limit_)) {
            finishPage();
            startPage();
        }
        r_.newPageRequested_ = false;
        bodyOnPage_ = true;
        snapshot(b, kind);
        y_ += b.height;
        if (b.afterPrint)
            b.afterPrint(b);
    }

    // A page band at the current position, without fitting.
    void placeHere(Band& b)
    {
        bool print = true;
        r_.lineKindSet_ = false;
        if (b.beforePrint)
            b.beforePrint(b, print);
        if (!print)
            return;
        snapshot(b, r_.lineKindSet_ ? r_.lineKind_ : defaultKind(b.kind));
        y_ += b.height;
        if (b.afterPrint)
            b.afterPrint(b);
    }

    unsigned short fontIndex(const FontSpec& f)
    {
        for (std::size_t i = 0; i < out_.fonts_.size(); ++i)
            if (out_.fonts_[i] == f)
                return static_cast<unsigned short>(i);
        out_.fonts_.push_back(f);
        return static_cast<unsigned short>(out_.fonts_.size() - 1);
    }

    int columnOf(const Control& c)
    {
        // a data field shares its column with its header label, so an
        // exported header band heads the fields below it
        const QString key = c.headerLabel.isEmpty() ? c.name : c.headerLabel;
        auto it = columnIndex_.constFind(key);
        if (it != columnIndex_.constEnd())
            return *it;
        ExportColumn col;
        col.control = c.name;
        col.caption = c.exportCaption;
        col.left = c.left;
        if (!c.headerLabel.isEmpty())
            if (const Control* header = r_.find(c.headerLabel)) {
                col.caption = header->caption.trimmed();
                col.left = header->left;
            }
        out_.columns_.push_back(col);
        const int index = int(out_.columns_.size()) - 1;
        columnIndex_.insert(key, index);
        return index;
    }

    static LineKind defaultKind(BandKind kind)
    {
        switch (kind) {
        case BandKind::GroupHeader:
        case BandKind::ColumnHeader:
        case BandKind::PageHeader:
            return LineKind::Heading;
        case BandKind::GroupFooter:
            return LineKind::Subtotal;
        case BandKind::Summary:
            return LineKind::Total;
        default:
            return LineKind::Detail;
        }
    }

    void snapshot(const Band& b, LineKind kind)
    {
        PreparedPage& page = page_;
        const int line = b.exported ? out_.lineCount_++ : -1;
        if (line >= 0)
            out_.lineKinds_.push_back(static_cast<unsigned char>(kind));
        for (const Control& c : b.controls) {
            if (!c.visible || c.width <= 0)
                continue;
            PrintedItem item;
            item.rect = QRectF(c.left, y_ + c.top, c.width, c.height);
            item.alignment = c.alignment;
            item.wordWrap = c.wordWrap;
            item.elide = c.elide;
            item.font = fontIndex(c.font);
            item.penWidth = float(c.penWidth);
            if (c.bottomRule && c.kind != ControlKind::Line) {
                PrintedItem rule = item;
                rule.kind = PrintedItem::Kind::Line;
                rule.rect = QRectF(c.left, y_ + c.top + c.height - 0.5, c.width, 1);
                page.items.push_back(std::move(rule));
            }
            if (c.frame && c.kind != ControlKind::Line) {
                PrintedItem box = item;
                box.kind = PrintedItem::Kind::Frame;
                page.items.push_back(std::move(box));
            }
            switch (c.kind) {
            case ControlKind::Line:
                item.kind = PrintedItem::Kind::Line;
                page.items.push_back(std::move(item));
                continue;
            case ControlKind::Drawing:
                item.kind = PrintedItem::Kind::Drawing;
                item.text = c.caption;
                page.items.push_back(std::move(item));
                continue;
            case ControlKind::Label:
                item.text = c.caption;
                break;
            case ControlKind::DataField:
                fillField(c, item);
                break;
            case ControlKind::Expression: {
                auto cached = expressions_.find(c.expression);
                if (cached == expressions_.end())
                    cached = expressions_.insert(c.expression, std::make_shared<Expression>(Expression::parse(c.expression)));
                if ((*cached)->usesPage() || b.kind == BandKind::PageHeader || b.kind == BandKind::PageFooter) {
                    item.kind = PrintedItem::Kind::PageExpression;
                    item.text = c.name;
                    break;
                }
                item.value = (*cached)->evaluate(context());
                item.text = item.value.isNumber() && !c.mask.isEmpty() ? applyMask(item.value.toDouble(), c.mask)
                                                                        : valueText(item.value, c.dateFormat);
                if (item.value.isNumber())
                    item.decimals = static_cast<signed char>(c.mask.isEmpty() ? -1 : maskDecimals(c.mask));
                break;
            }
            }
            if (line >= 0 && item.kind == PrintedItem::Kind::Text) {
                item.line = line;
                item.column = columnOf(c);
            }
            page.items.push_back(std::move(item));
        }
    }

    void fillField(const Control& c, PrintedItem& item)
    {
        const int i = fieldIndexOf(c.field);
        if (i < 0)
            return;
        const engine::Value v = r_.dataset_->value(i);
        const engine::FieldDef& def = r_.dataset_->fieldDefs().at(std::size_t(i));
        if (v.isNumber()) {
            const double d = v.toDouble();
            if (!c.mask.isEmpty()) {
                item.text = applyMask(d, c.mask);
                item.decimals = static_cast<signed char>(maskDecimals(c.mask));
            } else {
                item.text = QString::number(d, 'f', def.decimals);
                item.decimals = static_cast<signed char>(def.decimals);
            }
            item.value = v;
        } else if (v.isDate()) {
            item.text = app::formatDate(v.toDate(), c.dateFormat);
            item.value = v;
        } else {
            item.text = rightTrimmed(valueText(v, c.dateFormat));
            item.value = engine::Value(item.text);
            if (c.exportsNumber)
                takeAmount(c, item);
        }
    }

    // A text field's amount in machine form: printed through the mask, kept
    // as the number for an export.
    static void takeAmount(const Control& c, PrintedItem& item)
    {
        int decimals = 0;
        const std::optional<double> n = readAmountText(item.text, &decimals);
        if (!n)
            return;
        item.value = engine::Value(*n);
        if (c.mask.isEmpty()) {
            item.text = applyMask(*n, amountMask(decimals));
            item.decimals = static_cast<signed char>(decimals);
        } else {
            item.text = applyMask(*n, c.mask);
            item.decimals = static_cast<signed char>(maskDecimals(c.mask));
        }
    }

    Report& r_;
    PreparedReport& out_;
    PreparedPage page_; // the page being filled
    std::vector<Group> groups_;
    QHash<QString, int> fieldIndex_;
    QHash<QString, int> columnIndex_;
    QHash<QString, std::shared_ptr<Expression>> expressions_;
    double y_ = 0;
    double limit_ = 0;
    double detailHeight_ = 0; // what a heading kept with the next band needs below it
    bool bodyOnPage_ = false;
    bool hasRecord_ = false;
};

int PreparedReport::pageCount() const
{
    return pages_ ? pages_->count() : 0;
}

PreparedPage PreparedReport::page(int index) const
{
    if (!pages_)
        throw std::out_of_range("PreparedReport::page");
    return pages_->read(index);
}

PreparedReport Prepare(Report& report)
{
    if (report.paperFromSetup) {
        const QSizeF paper = platform::defaultPageSize().size(QPageSize::Millimeter);
        if (paper.width() > 0 && paper.height() > 0)
            report.paperMillimetres = paper;
    }
    PreparedReport out;
    Paginator(report, out).run();
    return out;
}

} // namespace kyo::reportengine
