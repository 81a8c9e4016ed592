#pragma once

#include "core/PaperSize.h"
#include "engine/DbfFile.h"
#include "reports/ReportRun.h"
#include "reports/TFrmQ1V.h"
#include "store/TableLayouts.h"

#include <QDate>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace kyo::test {

// A flat report over a table of the KyoV1u layout in a temporary folder:
// columns 0, 1, 5, 3, 2, 12 and 24 placed from digit strings, rows written by
// the test. Positions in layout units; a unit is 0.625 pt on paper.
struct FlatFixture {
    QTemporaryDir dir;
    reports::TFrmQ1V layout;
    QString folder;

    // left and width of each placed column, as the digit strings say
    static constexpr int kCols[] = { 0, 1, 5, 3, 2, 12, 24 };
    static constexpr int kWidths[] = { 60, 80, 200, 100, 40, 120, 100 };

    FlatFixture()
    {
        folder = dir.path() + QLatin1Char('/');
        // the positions below are those of A4
        platform::setPaperSize(QPageSize(QPageSize::A4));
        engine::DbfFile::create(folder + QStringLiteral("Nix1.dbf"), store::flatVoucherLayout());
        engine::Table& t = layout.table();
        t.setFolder(folder);
        t.setFileName(QStringLiteral("Nix1.dbf"));
        t.setExclusive(true);
        t.open();
        layout.placeColumns(QStringLiteral("00010503021224"), QStringLiteral("060080200100040120100"));
        layout.report().control(QStringLiteral("LblPrj")).caption = QStringLiteral("Fixture project");
    }

    static double leftOf(int column)
    {
        double left = 0;
        for (std::size_t k = 0; k < std::size(kCols); ++k) {
            if (kCols[k] == column)
                return left;
            left += kWidths[k];
        }
        return -1;
    }

    // One row: number, date, currency, amount, description, marker.
    void addRow(int n, double amount, const QString& description, const QString& marker = {})
    {
        engine::Table& t = layout.table();
        t.append();
        t.field(u"VOUNUM").setString(QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')));
        t.field(u"VOUDAT").setDate(QDate(2005, 1, 1).addDays(n % 300));
        t.field(u"VOUCUR").setString(QStringLiteral("EUR"));
        t.field(u"VOUAMT").setFloat(amount);
        t.field(u"VOUDES").setString(description);
        t.field(u"VOUB2C").setString(QStringLiteral("B2 %1").arg(n));
        t.field(u"VOURFD").setString(QStringLiteral("R%1").arg(n));
        if (!marker.isEmpty())
            t.field(u"VOUB4C").setString(marker);
        t.post();
    }
};

// A word of pdftotext -bbox: its page (1-based) and box in points.
struct PdfWord {
    int page = 0;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    QString text;
};

inline std::vector<PdfWord> pdfWords(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral(KYO_PDFTOTEXT), { QStringLiteral("-bbox"), pdf, QStringLiteral("-") });
    EXPECT_TRUE(p.waitForFinished(60000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    std::vector<PdfWord> words;
    static const QRegularExpression token(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    int page = 0;
    for (auto it = token.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        words.push_back({ page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
            m.captured(4).toDouble(), m.captured(5).replace(QLatin1String("&amp;"), QLatin1String("&")) });
    }
    return words;
}

inline double unitsToPoints(double units)
{
    return 36.0 + units * 72.0 / 115.2; // 12.7 mm margin = 36 pt
}

} // namespace kyo::test
