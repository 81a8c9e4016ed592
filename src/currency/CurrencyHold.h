#pragma once

#include "engine/Table.h"

#include <QString>

namespace kyo::currency
{

// The currencies window's hold on the project's currency table. While it is
// held, the table file is opened exclusively (another copy of KYO that tries
// to edit currencies is refused) and every change goes to a working copy in
// this process's scratch folder. The project's file changes only when the
// window closes without abandoning its changes, by one atomic replacement;
// abandoning them, or KYO being killed while the window is open, leaves the
// table exactly as it was when the window opened.
class CurrencyHold
{
public:
    enum class Outcome { Held, InUse, Failed };

    static constexpr const char* kTableFile = "KyoCur.dbf";

    CurrencyHold();
    ~CurrencyHold();
    CurrencyHold(const CurrencyHold&) = delete;
    CurrencyHold& operator=(const CurrencyHold&) = delete;

    // Holds the table of the project folder and makes the working copy, whose
    // name (in the project folder's scratch mapping) workingName() gives.
    // InUse when another holder has the table open; Failed, with error set,
    // when the file cannot be opened or copied.
    Outcome take(const QString& projectFolder, QString* error = nullptr);
    bool held() const { return lock_.isOpen(); }
    static QString workingName();
    // The working copy's path.
    QString workingPath() const;

    // Puts the working copy in place of the project's table and lets go.
    // EngineError when it cannot be written; the hold and the copy stay.
    void commit();
    // Lets go; the project's table stays as it was when taken.
    void release();

private:
    engine::Table lock_ { QStringLiteral("TblCurHold") };
    QString folder_;
};

} // namespace kyo::currency
