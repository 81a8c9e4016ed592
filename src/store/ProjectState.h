#pragma once

#include "engine/Value.h"

#include <QString>
#include <array>
#include <functional>

namespace kyo::store
{

inline constexpr int kSeriesCount = 5;
// The no-account code: the series does not apply to the voucher. Every
// series holds a system account with this code.
inline constexpr const char* kNoAccount = "000000";
// The deepest account level; a chain of more links is refused.
inline constexpr int kMaxAccountLevel = 8;
// ACCLEV of an account whose level the tree check has not computed yet.
inline constexpr int kLevelPending = 9;
inline constexpr int kAccountFieldCount = 13;

// Status bar text and whether work is in progress (shown on yellow); the
// main window connects it.
using StatusCallback = std::function<void(const QString& text, bool busy)>;

// What the project's table objects share while a project is open: the series
// statistics of the accounts, the tree check's findings, the voucher numbering
// and the account rules' working values.
struct ProjectState {
    // Per series: the number of accounts minus one (-1 for an empty series,
    // 0 for one holding only its system account), negated when it is above
    // zero and an account of the series has a budget.
    std::array<int, kSeriesCount> seriesCount { -1, -1, -1, -1, -1 };
    // Per series: an account of the series has a budget (the mark behind the
    // negated count, kept apart because a count of one negates to -1).
    std::array<bool, kSeriesCount> seriesBudgeted {};
    // Per series: the greatest account depth the tree check found.
    std::array<int, kSeriesCount> greatestDepth {};
    // Per series: the account code at which the tree check last stopped.
    std::array<QString, kSeriesCount> failingCode;
    // Per series, from the header's series definition: the three-letter match
    // code (characters 1 to 3) and the name (characters 4 to 15).
    std::array<QString, kSeriesCount> matchCode;
    std::array<QString, kSeriesCount> seriesName;
    // Series with more than their system account.
    int seriesInUse = 0;
    // On when the name of series 2 contains "promes" in any letter case:
    // account codes of that project keep the letter case they were typed in.
    bool specialSeries = false;
    // The highest voucher number seen; the next voucher takes the following one.
    int lastVoucherNumber = 0;

    // The rules switch: off while the system itself writes fields, so the
    // record rules of accounts, currencies and reports stay quiet.
    bool rulesSwitch = false;
    // The account rules' values of the record being edited: as it was when
    // editing began, and as last accepted by the field rules.
    std::array<engine::Value, kAccountFieldCount> accountStartValues;
    std::array<engine::Value, kAccountFieldCount> accountAcceptedValues;
};

// Turns the rules switch off for a scope and back on at its end, however the
// scope ends: a failure on the way never leaves the rules silenced.
class RulesSwitchOff {
public:
    explicit RulesSwitchOff(ProjectState& state) : state_(state) { state_.rulesSwitch = false; }
    ~RulesSwitchOff() { state_.rulesSwitch = true; }
    RulesSwitchOff(const RulesSwitchOff&) = delete;
    RulesSwitchOff& operator=(const RulesSwitchOff&) = delete;

private:
    ProjectState& state_;
};

} // namespace kyo::store
