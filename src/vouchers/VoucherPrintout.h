#pragma once

#include <QDate>
#include <QImage>
#include <QString>
#include <QTextDocument>
#include <array>
#include <memory>

class QPagedPaintDevice;

namespace kyo::vouchers
{

// What the printed voucher shows, gathered from the voucher, its accounts,
// the project and the comment lines.
struct PrintoutData {
    QString projectName; // h_Proj
    QString number;
    QDate date;
    QDate valueDate;
    QString payer;
    QString description;
    QString user;
    double amount = 0;
    QString currency;
    int decimals = 2;
    QString referenceDebit;
    QString referenceCredit;
    struct SeriesLine {
        QString name; // empty: the series prints as an empty line
        QString debitCode, debitDescription, creditCode, creditDescription;
    };
    std::array<SeriesLine, 5> series;
    std::array<QString, 3> comments;
    QDate printDate;
    QString longDateFormat;
};

// The one-page print-out of a voucher as rich text. Tab stops and font
// sizes are in points: the document is laid out at 72 dots per inch and
// scaled to the device it is painted on.
class VoucherDocument
{
public:
    explicit VoucherDocument(const PrintoutData& data);
    VoucherDocument(const VoucherDocument&) = delete;
    VoucherDocument& operator=(const VoucherDocument&) = delete;

    QTextDocument& document() { return document_; }
    const QString& title() const { return title_; }
    // The document as plain text, one line per paragraph (for checks).
    QString plainText() const { return document_.toPlainText(); }

    // Paints the document on the device's current page, fitted to its width.
    void paint(QPagedPaintDevice& device);

private:
    QImage layoutDevice_;
    QTextDocument document_;
    QString title_;
};

// The amount as the print-out shows it: "#,##0", with ".00" for a currency
// of exactly two decimals.
QString printedAmount(double amount, int decimals);

// Where printing goes: a printer, or a PDF file when there is none.
class PrintService
{
public:
    virtual ~PrintService() = default;

    struct Outcome {
        bool printed = false;
        QString pdfFile; // set when the document went to a file
        QString error; // the platform's message when printing failed
    };
    virtual Outcome print(VoucherDocument& document) = 0;
};

// Writes each document as a PDF file, named after its title, into a folder.
class PdfPrintService : public PrintService
{
public:
    explicit PdfPrintService(QString folder);
    Outcome print(VoucherDocument& document) override;

private:
    QString folder_;
};

// Writes the document to a PDF file; the platform's message on failure.
PrintService::Outcome printToPdf(VoucherDocument& document, const QString& path);
// The file name a voucher's PDF gets ("voucher-00042.pdf"). The number comes
// from the voucher table, so anything but letters, digits, '-' and '_' is
// replaced: a damaged number can never name a file outside the folder.
QString pdfFileName(const QString& voucherNumber);

} // namespace kyo::vouchers
