#include "store/SeriesStats.h"

#include "engine/Table.h"
#include "store/TableLayouts.h"

namespace kyo::store
{

void CountSeries(
    engine::Table& accounts, const std::array<QString, kSeriesCount>& seriesDefinitions, ProjectState& state)
{
    std::array<int, kSeriesCount> counts;
    counts.fill(-1);
    std::array<bool, kSeriesCount> budgeted {};
    state.seriesInUse = 0;

    if (!accounts.isOpen())
        accounts.open();
    if (!accounts.filter().isEmpty())
        accounts.setFilter({});
    const int seriesField = accounts.fieldIndex(u"ACCSER");
    const int budgetField = accounts.fieldIndex(u"ACCBUD");
    if (seriesField >= 0) {
        for (accounts.first(); !accounts.eof(); accounts.next()) {
            bool ok = false;
            const int s = accounts.value(seriesField).toString().trimmed().toInt(&ok);
            if (!ok || s < 0 || s >= kSeriesCount)
                continue;
            ++counts[static_cast<size_t>(s)];
            if (budgetField >= 0 && !accounts.value(budgetField).isNull())
                budgeted[static_cast<size_t>(s)] = true;
        }
    }

    for (size_t s = 0; s < kSeriesCount; ++s) {
        if (counts[s] > 0) {
            ++state.seriesInUse;
            if (budgeted[s])
                counts[s] = -counts[s];
        }
        state.seriesCount[s] = counts[s];
        state.seriesBudgeted[s] = budgeted[s];
        const QString& definition = seriesDefinitions[s];
        state.matchCode[s] = definition.left(3);
        state.seriesName[s] = definition.mid(3, 12);
    }
    state.specialSeries = state.seriesName[2].toLower().contains(QLatin1String("promes"));
}

} // namespace kyo::store
