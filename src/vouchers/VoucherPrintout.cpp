#include "vouchers/VoucherPrintout.h"

#include "core/DateFormats.h"
#include "core/Translation.h"
#include "core/NumberFormat.h"
#include "core/OutputFile.h"
#include "core/PaperSize.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

namespace kyo::vouchers
{

namespace
{

constexpr double kPointsPerInch = 72.0;
constexpr int kDotsPerMeterAt72Dpi = 2835; // 72 / 0.0254
// Qt's text layout takes tab positions in device-independent pixels (96 to
// the inch) and scales them to the device, while the layout here is in
// points: a stop given in points would land at 3/4 of its place.
constexpr double kLayoutUnitsPerInch = 96.0;

QList<QTextOption::Tab> tabStops(std::initializer_list<double> points)
{
    QList<QTextOption::Tab> tabs;
    for (double p : points)
        tabs.append(QTextOption::Tab(p * kLayoutUnitsPerInch / kPointsPerInch, QTextOption::LeftTab));
    return tabs;
}

// Writes the print-out paragraph by paragraph, each taking the alignment
// and tab stops in effect, as the rich-text control of the original layout
// carried them from line to line.
class Writer
{
public:
    explicit Writer(QTextDocument& document)
        : cursor_(&document)
    {
        block_.setAlignment(Qt::AlignLeft);
    }

    void align(Qt::Alignment alignment) { block_.setAlignment(alignment); }
    void tabs(std::initializer_list<double> points) { block_.setTabPositions(tabStops(points)); }

    // One paragraph of runs; each run has its own character format.
    void line(const std::vector<std::pair<QString, QTextCharFormat>>& runs)
    {
        if (!first_)
            cursor_.insertBlock();
        first_ = false;
        cursor_.setBlockFormat(block_);
        for (const auto& [text, format] : runs)
            cursor_.insertText(text, format);
    }
    void line(const QString& text, const QTextCharFormat& format = {}) { line({{text, format}}); }
    void empty() { line(QString()); }

private:
    QTextCursor cursor_;
    QTextBlockFormat block_;
    bool first_ = true;
};

QString tr2(const char* text)
{
    return tr(text);
}

QString labelled(const char* label)
{
    return tr2(label) + QStringLiteral("\t:\t");
}

} // namespace

QString printedAmount(double amount, int decimals)
{
    return platform::formatNumber(amount, decimals == 2 ? QStringLiteral("#,##0.00") : QStringLiteral("#,##0"));
}

VoucherDocument::VoucherDocument(const PrintoutData& d)
    : layoutDevice_(1, 1, QImage::Format_RGB32)
    , title_(d.number)
{
    layoutDevice_.setDotsPerMeterX(kDotsPerMeterAt72Dpi);
    layoutDevice_.setDotsPerMeterY(kDotsPerMeterAt72Dpi);
    document_.documentLayout()->setPaintDevice(&layoutDevice_);
    document_.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    document_.setMetaInformation(QTextDocument::DocumentTitle, d.number);
    const auto date = [&](const QDate& day) { return app::formatDate(day, d.longDateFormat).trimmed(); };

    QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat heading = bold;
    heading.setFontUnderline(true);
    heading.setFontPointSize(24);
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);

    Writer w(document_);
    w.align(Qt::AlignHCenter);
    w.line(d.projectName, bold);
    w.line(tr(N_("VOUCHER")), heading);
    w.empty();
    w.align(Qt::AlignLeft);
    w.tabs({80, 85, 330, 395, 400});
    w.line(tr(N_("Voucher No. ")) + QStringLiteral("\t:\t") + d.number + QLatin1Char('\t') + labelled(N_("Voucher date"))
        + date(d.date));
    w.align(Qt::AlignHCenter);
    w.line(QString(80, QLatin1Char('_')), underlined);
    w.align(Qt::AlignLeft);
    w.empty();
    w.line(labelled(N_("Payer/Payee")) + d.payer + QLatin1Char('\t') + labelled(N_("Value date")) + date(d.valueDate));
    w.line(labelled(N_("Description")) + d.description + QLatin1Char('\t') + labelled(N_("User")) + d.user);
    w.line({{labelled(N_("Amount")), plain},
        {QString(10, QLatin1Char(' ')) + printedAmount(d.amount, d.decimals) + QStringLiteral("  ") + d.currency, bold}});
    w.empty();
    w.align(Qt::AlignHCenter);
    w.line(QString(70, QLatin1Char('=')));
    w.align(Qt::AlignLeft);
    w.empty();
    w.tabs({80, 85, 130, 280, 330});
    w.line(QStringLiteral("\t\t") + tr(N_("From")) + tr(N_(" . . .")) + QStringLiteral("\t\t") + tr(N_("To"))
        + tr(N_(" . . .")));
    w.line(tr(N_("Reference")) + QStringLiteral("\t:\t\t") + d.referenceDebit + QStringLiteral("\t\t")
        + d.referenceCredit);
    for (const PrintoutData::SeriesLine& s : d.series) {
        if (s.name.trimmed().isEmpty()) {
            w.empty();
            continue;
        }
        w.line(s.name + QStringLiteral("\t:") + QLatin1Char('\t') + s.debitCode + QLatin1Char('\t') + s.debitDescription
            + QLatin1Char('\t') + s.creditCode + QLatin1Char('\t') + s.creditDescription);
    }
    w.empty();
    w.line(labelled(N_("Comment")) + d.comments[0]);
    w.line(QStringLiteral("\t\t") + d.comments[1]);
    w.line(QStringLiteral("\t\t") + d.comments[2]);
    w.align(Qt::AlignHCenter);
    w.line(QString(80, QLatin1Char('_')), underlined);
    w.empty();
    w.align(Qt::AlignLeft);
    w.tabs({80, 85, 330, 395, 400});
    w.line(tr(N_("Signature(s)")) + QStringLiteral("\t:\t\t") + tr(N_("Print Date ")) + QStringLiteral("\t:\t")
        + date(d.printDate));
}

void VoucherDocument::paint(QPagedPaintDevice& device)
{
    const QRectF page = device.pageLayout().paintRect(QPageLayout::Point);
    document_.setPageSize(page.size());
    QPainter painter(&device);
    const double scale = device.logicalDpiX() / kPointsPerInch;
    painter.scale(scale, scale);
    document_.drawContents(&painter, QRectF(QPointF(0, 0), page.size()));
}

PrintService::Outcome printToPdf(VoucherDocument& document, const QString& path)
{
    PrintService::Outcome outcome;
    // an earlier print-out under this name stays as it was when the new
    // file cannot be written
    QString failure;
    const bool written = platform::OutputFile::write(path, [&](const QString& file, QString&) {
        {
            QPdfWriter writer(file);
            writer.setTitle(document.title());
            writer.setCreator(QStringLiteral("KYO"));
            writer.setPageSize(platform::defaultPageSize());
            writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
            document.paint(writer);
        }
        return QFileInfo(file).size() > 0;
    }, &failure);
    if (!written) {
        outcome.error = tr(N_("Cannot write ")) + path;
        return outcome;
    }
    outcome.printed = true;
    outcome.pdfFile = path;
    return outcome;
}

PdfPrintService::PdfPrintService(QString folder)
    : folder_(std::move(folder))
{
}

PrintService::Outcome PdfPrintService::print(VoucherDocument& document)
{
    QDir().mkpath(folder_);
    return printToPdf(document, QDir(folder_).filePath(pdfFileName(document.title())));
}

QString pdfFileName(const QString& voucherNumber)
{
    QString safe = voucherNumber.trimmed();
    for (QChar& c : safe)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    return QStringLiteral("voucher-%1.pdf").arg(safe);
}

} // namespace kyo::vouchers
