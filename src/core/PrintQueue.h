#pragma once

#include <QString>

namespace kyo::app
{

// The voucher print queue as another subsystem asks it (the import prints
// what it has just imported): the voucher subsystem's printing answers.
class PrintQueue
{
public:
    virtual ~PrintQueue() = default;
    // PrintQueue from the entry of the given voucher number on, without a
    // question.
    virtual void printQueueFrom(const QString& firstNumber) = 0;
};

} // namespace kyo::app
