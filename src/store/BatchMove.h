#pragma once

#include <QString>

namespace kyo::engine
{
class Dataset;
class Table;
} // namespace kyo::engine

namespace kyo::store
{

// Whole-table copies between table objects: every record of the source is
// appended to the destination, fields matched by position, text moved as
// the stored bytes without code-page conversion.
class BatchMove
{
public:
    enum class Mode {
        Append, // the destination keeps its records
        Copy, // the destination is emptied first (it must be open exclusively)
    };

    explicit BatchMove(QString name = {})
        : name_(std::move(name))
    {
    }

    const QString& name() const { return name_; }

    engine::Dataset* source = nullptr;
    engine::Table* destination = nullptr;
    Mode mode = Mode::Append;

    // Opens source and destination when they are closed. Returns the number
    // of records moved.
    int execute();

private:
    QString name_;
};

} // namespace kyo::store
