#include "reportengine/PagePainter.h"
#include "core/EngineMessages.h"

#include "core/Translation.h"
#include "core/OutputFile.h"
#include "engine/AtomicFile.h"
#include "engine/EngineError.h"
#include "reportengine/Drawing.h"
#include "reportengine/Expression.h"
#include "reportengine/PdfWriter.h"

#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPen>

namespace kyo::reportengine {

namespace {

// The paper the report was laid out on, by its name where it has one.
QPageSize pageSizeOf(const PreparedReport& report)
{
    const QSizeF mm = report.report().paperMillimetres;
    const QPageSize::PageSizeId id = QPageSize::id(mm, QPageSize::Millimeter, QPageSize::FuzzyMatch);
    return id == QPageSize::Custom ? QPageSize(mm, QPageSize::Millimeter) : QPageSize(id);
}

QFont qtFont(const FontSpec& font, const QPainter& painter, double devicePerUnit)
{
    QFont f(font.family);
    // The painter is not scaled: the size is given in device pixels, so it
    // does not depend on the device's idea of its resolution.
    f.setPixelSize(std::max(1, int(font.pointSize * kUnitsPerPoint * devicePerUnit + 0.5)));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    Q_UNUSED(painter);
    return f;
}

Qt::Alignment qtAlignment(HAlign a)
{
    switch (a) {
    case HAlign::Center:
        return Qt::AlignHCenter;
    case HAlign::Right:
        return Qt::AlignRight;
    case HAlign::Left:
        break;
    }
    return Qt::AlignLeft;
}

} // namespace

QString pageExpressionText(const PreparedReport& report, const PrintedItem& item, int pageIndex)
{
    const Control* c = const_cast<Report&>(report.report()).find(item.text);
    if (!c)
        return {};
    ExpressionContext ctx;
    ctx.pageNumber = pageIndex + 1;
    ctx.pageCount = report.pageCount();
    const engine::Value v = Expression::parse(c->expression).evaluate(ctx);
    return valueText(v, c->dateFormat);
}

double contentScale(const PreparedReport& report)
{
    // the layouts are drawn for A4 with the report's margins
    const double a4Width = (report.orientation() == Orientation::Portrait ? 210.0 : 297.0) / kMillimetresPerInch * kUnitsPerInch;
    const double designed = a4Width - 2 * report.margin();
    const double usable = report.pageSize().width() - 2 * report.margin();
    return designed > 0 && usable > 0 ? std::min(1.0, usable / designed) : 1.0;
}

void paintPage(QPainter& painter, const PreparedReport& report, int pageIndex, double devicePerUnit)
{
    if (pageIndex < 0 || pageIndex >= report.pageCount())
        return;
    const double margin = report.margin() * devicePerUnit;
    // on paper narrower than the layouts' A4 the page is drawn smaller
    const double unit = devicePerUnit * contentScale(report);
    std::vector<QFont> fonts;
    std::vector<QFontMetricsF> metrics;
    fonts.reserve(report.fonts().size());
    for (const FontSpec& font : report.fonts()) {
        fonts.push_back(qtFont(font, painter, unit));
        metrics.emplace_back(fonts.back(), painter.device());
    }
    // the widths of texts met before on the page, by font
    std::vector<QHash<QString, qreal>> widths(fonts.size());
    auto toDevice = [&](const QRectF& r) {
        return QRectF(margin + r.left() * unit, margin + r.top() * unit, r.width() * unit, r.height() * unit);
    };
    // a PDF file takes a one-line text as it stands, without QPainter's layout
    auto* pdf = dynamic_cast<PdfPaintDevice*>(painter.device());
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    int lastFont = -1;
    for (const PrintedItem& item : report.page(pageIndex).items) {
        const QRectF rect = toDevice(item.rect);
        if (item.kind == PrintedItem::Kind::Line) {
            QPen pen(Qt::black);
            pen.setWidthF(item.penWidth * kUnitsPerPoint * unit);
            painter.setPen(pen);
            const double y = rect.top() + rect.height() / 2;
            painter.drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
            painter.setPen(Qt::black);
            continue;
        }
        if (item.kind == PrintedItem::Kind::Drawing) {
            paintDrawing(painter, rect, unit, item.text);
            continue;
        }
        if (item.kind == PrintedItem::Kind::Frame) {
            QPen pen(Qt::black);
            pen.setWidthF(item.penWidth * kUnitsPerPoint * unit);
            painter.setPen(pen);
            painter.drawRect(rect);
            painter.setPen(Qt::black);
            continue;
        }
        const QString text
            = item.kind == PrintedItem::Kind::PageExpression ? pageExpressionText(report, item, pageIndex) : item.text;
        if (text.isEmpty())
            continue;
        if (item.font != lastFont) {
            painter.setFont(fonts.at(item.font));
            lastFont = item.font;
        }
        const int flags = int(qtAlignment(item.alignment)) | Qt::AlignTop | (item.wordWrap ? Qt::TextWordWrap : 0);
        // a text wider than its control is cut at the control's edge, with
        // an ellipsis where the control asks for one
        qreal width = 0;
        if (!item.wordWrap && pdf) {
            width = pdf->advance(fonts[size_t(item.font)], text);
        } else if (!item.wordWrap) {
            auto known = widths[size_t(item.font)].constFind(text);
            if (known == widths[size_t(item.font)].constEnd())
                known = widths[size_t(item.font)].insert(text, metrics[size_t(item.font)].horizontalAdvance(text));
            width = *known;
        }
        if (!item.wordWrap && width <= rect.width()) {
            // one line that fits: drawn at its baseline, placed as the
            // layout of a rectangle places it (trailing blanks hang out)
            qreal x = rect.left();
            if (item.alignment != HAlign::Left) {
                qsizetype used = text.size();
                while (used > 0 && text.at(used - 1).isSpace())
                    --used;
                const qreal shown = used == text.size() ? width
                    : pdf ? pdf->advance(fonts[size_t(item.font)], QStringView(text).left(used))
                          : metrics[size_t(item.font)].horizontalAdvance(text.left(used));
                x = item.alignment == HAlign::Right ? rect.right() - shown : rect.left() + (rect.width() - shown) / 2;
            }
            const QPointF baseline(x, rect.top() + metrics[size_t(item.font)].ascent());
            if (pdf)
                pdf->drawText(painter, baseline, fonts[size_t(item.font)], text);
            else
                painter.drawText(baseline, text);
        } else if (item.elide && !item.wordWrap) {
            painter.drawText(rect, flags | Qt::TextDontClip,
                metrics[size_t(item.font)].elidedText(text, Qt::ElideRight, rect.width()));
        } else {
            painter.save();
            painter.setClipRect(rect);
            painter.drawText(rect, flags, text);
            painter.restore();
        }
    }
    painter.restore();
}

bool paintPages(QPagedPaintDevice& device, const PreparedReport& report, int firstPage, int lastPage,
    const PageProgress& progress)
{
    if (report.pageCount() == 0)
        return true;
    if (lastPage <= 0 || lastPage > report.pageCount())
        lastPage = report.pageCount();
    firstPage = std::max(1, firstPage);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const double devicePerUnit = device.logicalDpiX() / kUnitsPerInch;
    try {
        for (int p = firstPage; p <= lastPage; ++p) {
            if (p > firstPage)
                device.newPage();
            paintPage(painter, report, p - 1, devicePerUnit);
            if (progress)
                progress(p, lastPage);
        }
    } catch (const engine::EngineError&) {
        // a page that cannot be read back: the output is not whole
        painter.end();
        return false;
    }
    return painter.end();
}

namespace {

// The resolution of the PDF's drawing: that of the page pixels the layout's
// fonts are sized in, as for a printer.
constexpr int kPdfResolution = 1200;

QPageLayout pdfPageLayout(const PreparedReport& report)
{
    return QPageLayout(pageSizeOf(report),
        report.orientation() == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0));
}

// The report's pages through Qt's PDF engine: for a font that is not
// TrueType, which PdfDocument cannot embed, and for a character the report's
// font has no glyph for, which Qt takes from another font.
bool writeQtPdf(const PreparedReport& report, const QString& written, const PageProgress& progress)
{
    QPdfWriter writer(written);
    writer.setResolution(kPdfResolution);
    writer.setTitle(report.report().title);
    writer.setCreator(QStringLiteral("KYO"));
    writer.setPageLayout(pdfPageLayout(report));
    return paintPages(writer, report, 1, 0, progress);
}

enum class OwnPdf { Written, Failed, MissingGlyphs };

OwnPdf writeOwnPdf(const PreparedReport& report, const QString& written, const PageProgress& progress)
{
    QFile file(written);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return OwnPdf::Failed;
    PdfDocument document(file, kPdfResolution);
    document.setTitle(report.report().title);
    document.setCreator(QStringLiteral("KYO"));
    const QSizeF points = pdfPageLayout(report).fullRectPoints().size();
    const double devicePerUnit = kPdfResolution / kUnitsPerInch;
    try {
        for (int p = 0; p < report.pageCount(); ++p) {
            document.beginPage(points);
            {
                PdfPaintDevice device(document);
                QPainter painter(&device);
                paintPage(painter, report, p, devicePerUnit);
            }
            document.endPage();
            if (document.failed())
                return OwnPdf::Failed;
            if (document.missingGlyphs())
                return OwnPdf::MissingGlyphs;
            if (progress)
                progress(p + 1, report.pageCount());
        }
    } catch (const engine::EngineError&) {
        // a page that cannot be read back: the output is not whole
        return OwnPdf::Failed;
    }
    return document.finish() && file.flush() && file.error() == QFileDevice::NoError ? OwnPdf::Written
                                                                                     : OwnPdf::Failed;
}

bool ownPdfCanEmbed(const PreparedReport& report)
{
    const double unit = kPdfResolution / kUnitsPerInch * contentScale(report);
    QPainter none;
    for (const FontSpec& font : report.fonts())
        if (!PdfDocument::canEmbed(qtFont(font, none, unit)))
            return false;
    return true;
}

} // namespace

bool writePdf(const PreparedReport& report, const QString& path, QString* error, const PageProgress& progress)
{
    return platform::OutputFile::write(path, [&](const QString& written, QString& failure) {
        // a text the report's font cannot set goes through Qt's engine, which
        // takes the character from another font
        const OwnPdf own = ownPdfCanEmbed(report) ? writeOwnPdf(report, written, progress) : OwnPdf::MissingGlyphs;
        const bool ok = own == OwnPdf::Written
            || (own == OwnPdf::MissingGlyphs && writeQtPdf(report, written, progress));
        if (!ok || QFileInfo(written).size() == 0)
            failure = kyo::tr(N_("The PDF file cannot be written: ")) + path;
        return ok && failure.isEmpty();
    }, error);
}

} // namespace kyo::reportengine
