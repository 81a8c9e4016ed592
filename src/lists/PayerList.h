#pragma once

#include "engine/Dataset.h"
#include "lists/PayerRewrite.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <optional>

namespace kyo::store
{
class TDM1;
}

namespace kyo::lists
{

// The two lists KyoPyr.dbf holds, told apart by PYRSER.
inline constexpr char kPayerList = 'P';
inline constexpr char kDescriptionList = 'D';
inline constexpr int kCodeLength = 2;
// A text must be longer than this, after trimming, to be saved.
inline constexpr int kShortestRefusedText = 2;

// A code as the edit mask ">AA" takes it: letters upper-cased, blanks at
// either end dropped. nullopt when it holds anything but letters and digits.
std::optional<QString> maskedCode(const QString& typed);

// The editing of one of the two lists on TDM1::TblPyr: the codes of the
// list, collected when it opens, keep every code unique within its list;
// the rules on the table's before-edit, before-insert and before-post events
// enforce the code and the text of every save, and before-delete frees the
// code of a deleted entry. The rules are attached for
// the object's life and act only while a list is open, so other readers of
// the table are never refused. The data module must outlive the object.
class PayerList
{
public:
    explicit PayerList(store::TDM1& dm);
    ~PayerList();
    PayerList(const PayerList&) = delete;
    PayerList& operator=(const PayerList&) = delete;

    // Filters the table on the list, opens it and collects the list's codes.
    // EngineError when the table cannot be opened (it is left closed).
    void open(QChar list);
    bool isOpen() const { return !list_.isNull(); }
    QChar list() const { return list_; }

    // Appends an entry; the grid puts the cursor into the code.
    void newEntry();
    // Deletes the current entry at once, without a question.
    void deleteEntry();
    // Saves a pending entry when the rules accept it (drops it otherwise),
    // closes the table, removes its filter and rewrites KyoPyr.dbf in list
    // order. EngineError, once all that is done, when the pending entry could
    // not be written.
    RewriteResult close();

    // The codes of the open list, upper case, as the rules keep them.
    const QStringList& codes() const { return codes_; }
    // The code the current entry had when editing started (empty for a new one).
    const QString& rememberedCode() const { return remembered_; }

    // The grid's data source over the table.
    engine::DataSource& source() { return source_; }

private:
    void beforeEdit(engine::Dataset& table);
    void beforeInsert(engine::Dataset& table);
    void beforePost(engine::Dataset& table);
    void beforeDelete(engine::Dataset& table);

    store::TDM1& dm_;
    engine::DataSource source_;
    QChar list_;
    QStringList codes_;
    QString remembered_;
};

} // namespace kyo::lists
