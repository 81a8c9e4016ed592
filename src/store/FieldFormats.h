#pragma once

#include <QString>
#include <vector>

namespace kyo::store
{

enum class FieldAlign { Default, Left, Centre, Right };

// How a field of a table object shows in grids and takes input in edits.
// Masks are in the classic notation the edits understand: ">" forces upper
// case, "L" a letter, "A" a letter or digit, "C" any character; ";1" keeps
// the literals, "_" is the blank.
struct FieldFormat {
    QString field;
    QString displayFormat; // empty: the control's default
    QString editFormat;
    QString editMask;
    FieldAlign align = FieldAlign::Default;
};

// The formats of the table objects of the data module that carry any:
// "TblVou", "TblVo1" (dates "dd-MMM", amounts "#,##0.00"), "TblAcc",
// "TblAc1", "TblAc2", "TblCur", "TblPyr". Empty for any other name.
const std::vector<FieldFormat>& fieldFormats(const QString& tableObject);

// The format of one field of a table object; nullptr when it has none.
const FieldFormat* findFieldFormat(const QString& tableObject, const QString& field);

} // namespace kyo::store
