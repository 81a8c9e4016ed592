#pragma once

#include "engine/Dataset.h"
#include "engine/EngineError.h"

namespace kyo::currency
{

// The currency table is being edited (a record in edit or insert state).
inline bool editing(const engine::Dataset& table)
{
    return table.state() == engine::Dataset::State::Edit || table.state() == engine::Dataset::State::Insert;
}

// Runs a write the rules may refuse; true when it went through.
template <typename Write> bool unlessAborted(Write write)
{
    try {
        write();
        return true;
    } catch (const engine::Abort&) {
        return false;
    }
}

} // namespace kyo::currency
