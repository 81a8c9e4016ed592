#pragma once

#include "store/ProjectState.h"

#include <QString>
#include <array>

namespace kyo::engine
{
class Table;
}

namespace kyo::store
{

// Fills the series statistics of state from every account of the table
// (opened if needed, without filter): the counts and budget marks per
// series, the number of series in use, and from the five series
// definitions of the header (h_Cod0 to h_Cod4: characters 1 to 3 the match
// code, 4 to 15 the name) the match codes and names, and the special-series
// switch.
void CountSeries(
    engine::Table& accounts, const std::array<QString, kSeriesCount>& seriesDefinitions, ProjectState& state);

} // namespace kyo::store
