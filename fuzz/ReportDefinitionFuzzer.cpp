// Feeds arbitrary text to the report definition, the string every report run
// reads its choices from (typed on the command line, stored in KyoPre, handed
// on by a batch). Beyond "no crash, no sanitizer report": every reading is
// total (a blank past the end, a series 0 to 4, a level digit or 9, a type
// mask of three bits), a character or text written at a position reads back
// there, and a period written reads back as written.
#include "ScratchFolder.h"

#include "reports/ReportDefinition.h"

#include <QDate>
#include <QString>
#include <cstdint>

namespace {

using kyo::fuzz::broken;
using kyo::reports::ReportDefinition;

void readEverything(const ReportDefinition& d, const QDate& today)
{
    for (int position = -2; position <= d.text().size() + 3; ++position) {
        const QChar c = d.at(position);
        if (position > d.text().size() && c != QLatin1Char(' '))
            broken("a character past the end is not a blank");
    }
    if (d.verticalSeries() < 0 || d.verticalSeries() > 4 || d.horizontalSeries() < 0 || d.horizontalSeries() > 4)
        broken("a series outside 0 to 4");
    if (d.typeMask() < 0 || d.typeMask() > 7)
        broken("a type mask of more than three bits");
    for (const int at : {8, 9}) {
        const int level = d.levelAt(at);
        if (level < 0 || level > 9)
            broken("a level outside 0 to 9");
    }
    (void)d.includesType(QLatin1Char('I'));
    (void)d.currency();
    (void)d.byValueDate();
    if (!d.from(today).isValid() || !d.until(today).isValid())
        broken("a period date that is no date");
    (void)d.periodPart();
    (void)d.verticalText();
    (void)d.horizontalText();
    (void)d.hasHorizontalText();
    (void)d.option();
    (void)d.family();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QDate today(2026, 6, 15);
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& text : {QString::fromUtf8(bytes), QString::fromLatin1(bytes)}) {
        ReportDefinition d(text);
        readEverything(d, today);

        // writing reads back at its place
        const int position = size > 0 ? 1 + data[0] % 48 : 1;
        const QString part = text.left(8);
        ReportDefinition written(text);
        written.setText(position, part);
        if (written.mid(position, static_cast<int>(part.size())) != part)
            broken("a text written at a position does not read back");
        written.setAt(position, QLatin1Char('X'));
        if (written.at(position) != QLatin1Char('X'))
            broken("a character written at a position does not read back");
        readEverything(written, today);

        // a period written reads back, whatever the definition held
        const QDate from = today.addDays(-(size > 1 ? data[1] * 17 : 0));
        const QDate until = from.addDays(size > 2 ? data[2] * 3 : 0);
        ReportDefinition period(text);
        period.setPeriod(QLatin1Char('V'), from, until);
        if (period.from(today) != from || period.until(today) != until || !period.byValueDate())
            broken("a period written does not read back");
    }
    return 0;
}
