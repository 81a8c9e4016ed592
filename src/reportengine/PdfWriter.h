#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPaintDevice>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

class QIODevice;
class QRawFont;
class QPainter;
class QPen;
class QBrush;

namespace kyo::reportengine {

// A PDF file written as its pages come: each page's content is deflated and
// written when the page ends, so the memory does not grow with the pages.
// A text is set as one text operator over the glyphs of its font, the font
// embedded once for all pages (a TrueType subset of the glyphs used, with the
// Unicode of each, so the file reads alike everywhere and its text can be
// searched and copied); lines and areas are path operators.
//
// Drawing is in device pixels of the resolution given, y downwards from the
// page's top-left corner, as on a printer: a font's pixel size is its size on
// the page, and its glyph widths are those of its QRawFont at that size, the
// metrics QFontMetricsF gives the layout.
class PdfDocument {
public:
    // Writes the file's head to out at once; out stays the caller's.
    PdfDocument(QIODevice& out, double dpi);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    void setTitle(const QString& title) { title_ = title; }
    void setCreator(const QString& creator) { creator_ = creator; }
    double dpi() const { return dpi_; }

    // Whether a font can be embedded here: a TrueType face (glyf outlines).
    static bool canEmbed(const QFont& font);

    // A page of the size in points; the one before ends first.
    void beginPage(QSizeF points);
    void endPage();
    QSizeF pagePoints() const { return page_; }
    // The fonts, the page tree and the cross references; false when any
    // write failed (out's error string says why).
    bool finish();
    bool failed() const { return failed_; }
    // Whether a text had a character its font has no glyph for (set as the
    // font's missing-glyph box; Qt's own PDF engine takes it from another
    // font).
    bool missingGlyphs() const { return missingGlyphs_; }

    // A run of text from its baseline's left end. The font must have a
    // pixel size. clip, when given, is what the text is cut to.
    void text(const QFont& font, QPointF baseline, QStringView text, const QColor& colour,
        const QPainterPath* clip = nullptr);
    // The width of a text in one line, as the glyphs of the font at its
    // pixel size give it: QFontMetricsF::horizontalAdvance for a text Qt
    // shapes glyph for glyph.
    double advance(const QFont& font, QStringView text);
    // A path stroked with pen and/or filled with brush (either may be null).
    void path(const QPainterPath& path, const QPen* pen, const QBrush* brush, const QPainterPath* clip = nullptr);

private:
    struct Face;
    struct Font;
    int fontOf(const QFont& font);
    int faceOf(const QRawFont& raw);
    int reserve();
    void beginObject(int number);
    void write(const QByteArray& bytes);
    void writeStream(int number, const QByteArray& data, const QByteArray& dictionary = {});
    QByteArray deflated(const QByteArray& data);
    void endText();
    void setClip(const QPainterPath& clip);
    QByteArray alphaState(double fill, double stroke);
    void writeFace(Face& face, int index);
    void writeFont(Font& font);

    QIODevice& out_;
    double dpi_;
    long long written_ = 0;
    bool failed_ = false;
    bool missingGlyphs_ = false;
    std::vector<long long> offsets_; // by object number, 0 unused
    int pagesObject_ = 0;
    int resourcesObject_ = 0;
    std::vector<int> pageObjects_;
    QString title_;
    QString creator_;
    QSizeF page_;
    bool inPage_ = false;
    QByteArray content_;
    QByteArray squeezed_; // the deflate buffer, kept between pages
    // the content's text state
    bool inText_ = false;
    int currentFont_ = -1;
    QRgb currentFill_ = qRgb(0, 0, 0);
    std::vector<std::unique_ptr<Face>> faces_;
    std::vector<std::unique_ptr<Font>> fonts_;
    std::vector<std::pair<QFont, int>> fontCache_;
    std::vector<std::pair<int, QByteArray>> alphaStates_; // key (fill, stroke in 1/255) → name
};

// A paint device whose painter draws on the current page of a PdfDocument:
// paths, polygons, lines and rectangles as paths, texts (those QPainter lays
// out itself: wrapped, elided, cut) as the document's text runs. One
// QPainter a page; drawText sets a one-line text straight away, without
// QPainter's text layout.
class PdfPaintDevice final : public QPaintDevice {
public:
    explicit PdfPaintDevice(PdfDocument& document);
    ~PdfPaintDevice() override;
    QPaintEngine* paintEngine() const override;
    PdfDocument& document() const { return document_; }

    // A text in one line at its baseline's left end (the painter's
    // coordinates), in font, with the painter's pen colour, clip and
    // transformation; an underlined font gets its underline.
    void drawText(const QPainter& painter, QPointF baseline, const QFont& font, const QString& text);
    double advance(const QFont& font, QStringView text) { return document_.advance(font, text); }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    PdfDocument& document_;
    std::unique_ptr<QPaintEngine> engine_;
};

} // namespace kyo::reportengine
