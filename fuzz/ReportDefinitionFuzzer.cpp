// Feeds arbitrary text to the report definition, which every report run
// reads its choices from (typed on the command line, stored in KyoPre, handed
// on by a batch). Beyond "no crash, no sanitizer report": every text written
// back after reading is the text read, every reading is total (a series 0 to
// 4, a level digit or 9, a type mask of three bits, a date), and a field
// written reads back as written, through its stored text too.
#include "ScratchFolder.h"

#include "definition/ReportDefinition.h"

#include <QDate>
#include <QString>
#include <cstdint>

namespace {

using kyo::definition::Period;
using kyo::definition::ReportDefinition;
using kyo::fuzz::broken;

void readEverything(const ReportDefinition& d, const QDate& today)
{
    if (d.verticalSeries() < 0 || d.verticalSeries() > 4 || d.horizontalSeries() < 0 || d.horizontalSeries() > 4)
        broken("a series outside 0 to 4");
    if (d.typeMask() < 0 || d.typeMask() > 7)
        broken("a type mask of more than three bits");
    for (const int level : { d.verticalDepth(), d.horizontalDepth() })
        if (level < 0 || level > 9)
            broken("a level outside 0 to 9");
    if (d.bookVariant() < 0 || d.bookVariant() > 2)
        broken("a book variant outside 0 to 2");
    for (int side = 0; side < 2; ++side)
        if (d.sortField(side) < -1 || d.sortField(side) > 24)
            broken("a sort field outside the 25 fields");
    (void)d.includesType(QLatin1Char('I'));
    (void)d.period.byValueDate();
    if (!d.period.from.read(today).isValid() || !d.period.until.read(today).isValid())
        broken("a period date that is no date");
    (void)d.verticalText();
    (void)d.horizontalText();
    (void)d.hasHorizontalText();
    (void)d.batchLetters();
    (void)d.optionSet();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QDate today(2026, 6, 15);
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& text : { QString::fromUtf8(bytes), QString::fromLatin1(bytes) }) {
        const ReportDefinition d = ReportDefinition::fromStored(text);
        readEverything(d, today);
        if (d.stored() != text)
            broken("a definition read and written back is another text");
        if (ReportDefinition::fromStored(d.stored()) != d)
            broken("a definition read again is another value");

        // fields written read back, from the value and from its stored text
        ReportDefinition written = d;
        const int series = size > 0 ? data[0] % 5 : 0;
        written.setSeries(series, 4 - series);
        const QDate from = today.addDays(-(size > 1 ? data[1] * 17 : 0));
        const QDate until = from.addDays(size > 2 ? data[2] * 3 : 0);
        written.period = Period::of(QLatin1Char('V'), from, until);
        written.setSides(text.left(8).remove(QLatin1String("\\vh/")), text.mid(8, 8), size % 2 == 0);
        for (const ReportDefinition& back : { written, ReportDefinition::fromStored(written.stored()) }) {
            readEverything(back, today);
            if (back.verticalSeries() != series || back.horizontalSeries() != 4 - series)
                broken("a series written does not read back");
            if (back.period.from.read(today) != from || back.period.until.read(today) != until
                || !back.period.byValueDate())
                broken("a period written does not read back");
            if (back.horizontalText() != text.mid(8, 8))
                broken("a horizontal text written does not read back");
        }

        // a report command changes the family alone, or nothing
        ReportDefinition command = d;
        if (command.applyReportCommand(size > 0 ? data[0] % 12 : 0) && command.savedUnder != QLatin1Char(' '))
            broken("a report command leaves the saved letter");
    }
    return 0;
}
