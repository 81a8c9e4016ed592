#include "store/BatchMove.h"

#include "engine/DbfFile.h"
#include "engine/EngineError.h"
#include "engine/Table.h"

namespace kyo::store
{

int BatchMove::execute()
{
    if (!source || !destination)
        throw engine::EngineError(QStringLiteral("%1: a batch move needs a source and a destination").arg(name_));
    if (!source->isOpen())
        source->open();
    if (!destination->isOpen())
        destination->open();
    if (mode == Mode::Copy)
        destination->emptyTable();
    // raw counts: appended records are never deleted ones, and counting the
    // live records would read the whole table twice
    const auto before = destination->file()->recordCount();
    destination->appendAll(*source);
    return static_cast<int>(destination->file()->recordCount() - before);
}

} // namespace kyo::store
