#pragma once

#include "engine/CodePage.h"
#include "engine/FieldDef.h"

#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct sqlite3_context;

namespace kyo::engine::sql
{

// How the records of one dBase layout look to SQLite: a column per field
// (duplicate names get a suffix), then two hidden columns, the record number
// and the raw record. C fields are TEXT without trailing blanks under RTRIM,
// N and F numbers (INTEGER when the field has no decimals and the value is
// whole), D 'YYYY-MM-DD' under the date collation, L 1 or 0; a blank N, D or
// L is NULL.
class RecordLayout
{
public:
    RecordLayout(const FieldList& fields, const CodePage& page);

    const FieldList& fields() const { return fields_; }
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const QStringList& columnNames() const { return names_; }
    int recordNumberColumn() const { return fieldCount(); }
    int recordColumn() const { return fieldCount() + 1; }
    int recordLength() const { return recordLength_; }
    const CodePage& codePage() const { return *page_; }
    // The table declaration for sqlite3_declare_vtab.
    QString schema() const;
    // The column index of a name (case-insensitive), -1 when none.
    int columnIndex(const QString& name) const;

    // Sets column's value of the record as SQLite's result.
    void result(sqlite3_context* context, int column, const char* record, std::uint32_t recordNumber) const;
    // Appends the UTF-8 text of a character field's bytes, trailing blanks and NULs removed.
    void appendText(const char* bytes, int length, std::string& out) const;
    // Position of each byte in Unicode order: comparing ranks compares text as SQLite does.
    std::uint8_t rank(unsigned char byte) const { return rank_[byte]; }
    // Bytes below 0x80 are ASCII in this code page, so such text needs no conversion.
    bool asciiIdentity() const { return asciiIdentity_; }

    static QString declaredType(const FieldDef& field);
    // The field a declared type of ours stands for (name as given), nullopt for another type.
    static std::optional<FieldDef> fieldOfDeclaredType(const QString& name, const char* declared);

    static constexpr const char* kRecordNumberColumn = "__kyo_recno";
    static constexpr const char* kRecordColumn = "__kyo_record";

private:
    FieldList fields_;
    QStringList names_;
    const CodePage* page_;
    int recordLength_ = 1;
    bool asciiIdentity_ = true;
    std::array<std::array<char, 3>, 256> utf8_ {};
    std::array<std::uint8_t, 256> utf8Length_ {};
    std::array<std::uint8_t, 256> rank_ {};
};

} // namespace kyo::engine::sql
