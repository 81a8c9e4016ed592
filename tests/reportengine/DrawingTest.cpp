// Drawings in a layout: kept through the page store, drawn only inside their
// control, written to PDF as vectors and to SVG as shapes.
#include "support/GuiApplication.h"

#include "reportengine/Drawing.h"
#include "reportengine/PagePainter.h"
#include "reportengine/PreparedReport.h"
#include "reportengine/SvgExport.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kyo::reportengine;

namespace
{

std::vector<DrawingShape> sample()
{
    DrawingShape bar;
    bar.kind = DrawingShape::Kind::Rect;
    bar.style = 1;
    bar.points = { { 10, 10 }, { 400, 40 } }; // wider than its control: cut at the edge
    DrawingShape line;
    line.kind = DrawingShape::Kind::Polyline;
    line.style = 0;
    line.points = { { 0, 50 }, { 50, 20 }, { 90, 60 } };
    DrawingShape mark;
    mark.kind = DrawingShape::Kind::Marker;
    mark.style = 3;
    mark.points = { { 50, 20 } };
    return { bar, line, mark };
}

TEST(Drawing, ReadsBackWhatItWroteAndSkipsWhatIsNoShape)
{
    const std::vector<DrawingShape> shapes = sample();
    const std::vector<DrawingShape> back = decodeDrawing(encodeDrawing(shapes));
    ASSERT_EQ(back.size(), shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
        EXPECT_EQ(back[i].kind, shapes[i].kind);
        EXPECT_EQ(back[i].style, shapes[i].style);
        ASSERT_EQ(back[i].points.size(), shapes[i].points.size());
        for (size_t p = 0; p < shapes[i].points.size(); ++p)
            EXPECT_NEAR((back[i].points[p] - shapes[i].points[p]).manhattanLength(), 0.0, 0.01);
    }
    for (const char* junk : { "", ";;;", "R 1", "Q 0 1 2 3", "M 0 1", "R x y z w", "P 0 0.5 1 2 3" })
        EXPECT_NO_FATAL_FAILURE(decodeDrawing(QString::fromLatin1(junk)));
    EXPECT_TRUE(decodeDrawing(QStringLiteral("R 1")).empty());
    EXPECT_TRUE(decodeDrawing(QStringLiteral("M 0 1")).empty());
}

TEST(Drawing, ThroughThePagesOntoPaperPdfAndSvgWithinItsControl)
{
    kyo::test::guiApplication();
    Report report;
    report.title = QStringLiteral("Drawing");
    // Letter in landscape, narrower than the A4 the layouts are made for: the
    // page is drawn smaller, the drawing with it
    report.orientation = Orientation::Landscape;
    report.paperFromSetup = false;
    report.paperMillimetres = QSizeF(215.9, 279.4);
    Band& band = report.addBand(QStringLiteral("Sum"), BandKind::Summary, 200);
    Control c;
    c.name = QStringLiteral("Plot");
    c.kind = ControlKind::Drawing;
    c.left = 100;
    c.top = 50;
    c.width = 100;
    c.height = 80;
    c.caption = encodeDrawing(sample());
    band.add(c);
    const PreparedReport prepared = Prepare(report);
    ASSERT_EQ(prepared.pageCount(), 1);
    const PreparedPage page = prepared.page(0);
    ASSERT_EQ(page.items.size(), 1u);
    EXPECT_EQ(page.items[0].kind, PrintedItem::Kind::Drawing);
    EXPECT_EQ(page.items[0].text, c.caption);

    // on paper: ink inside the control, none beside it where the bar would run on
    QImage image(int(prepared.pageSize().width()), int(prepared.pageSize().height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintPage(painter, prepared, 0, 1.0);
    }
    const double m = prepared.margin();
    const double k = contentScale(prepared);
    EXPECT_LT(k, 0.99);
    int inside = 0, outside = 0, lowRight = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == qRgb(255, 255, 255))
                continue;
            const bool in = x >= int(m + 100 * k) - 1 && x <= int(m + 200 * k) + 1 && y >= int(m + 50 * k) - 1
                && y <= int(m + 130 * k) + 1;
            (in ? inside : outside)++;
            // near the polyline's last point (90, 60) of the drawing, scaled with it
            if (in && x > int(m + 175 * k) && y > int(m + 100 * k))
                ++lowRight;
        }
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(lowRight, 0);
    // larger: the marker (centred on (50, 20) of the drawing, red) where the
    // scaled drawing puts it
    QImage large(int(prepared.pageSize().width() * 4), int(prepared.pageSize().height() * 4), QImage::Format_RGB32);
    large.fill(Qt::white);
    {
        QPainter painter(&large);
        paintPage(painter, prepared, 0, 4.0);
    }
    const QColor marker = large.pixelColor(int((m + (100 + 50) * k) * 4), int((m + (50 + 20) * k) * 4));
    EXPECT_GT(marker.red(), 150) << marker.name().toStdString();
    EXPECT_LT(marker.green(), 100) << marker.name().toStdString();

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("d.pdf"));
    ASSERT_TRUE(writePdf(prepared, pdf));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("/Subtype /Image")) << "a drawing is written as vectors";

    const QByteArray svg = svgText(prepared);
    EXPECT_TRUE(svg.contains("class=\"rect s1\""));
    EXPECT_TRUE(svg.contains("class=\"polyline s0\""));
    EXPECT_TRUE(svg.contains("class=\"marker s3\""));
    EXPECT_TRUE(svg.contains("clip-path=\"url(#c1)\""));
    const QString target = dir.filePath(QStringLiteral("d.svg"));
    ASSERT_TRUE(writeSvg(prepared, target));
    EXPECT_FALSE(writeSvg(prepared, dir.filePath(QStringLiteral("no/such/d.svg"))));
}

} // namespace
