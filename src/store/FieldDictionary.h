#pragma once

#include "engine/FieldDef.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kyo::store
{

// One row of the field dictionary KyoDic.dbf: a field of a table as the
// screens, reports and the filter builder present it in one language.
struct DictionaryRow {
    QString name; // FIELD_NAME
    char type = 'C'; // FIELD_TYPE: C, D, L or N
    int length = 0; // FIELD_LEN
    int decimals = 0; // FIELD_DEC
    QString source; // FLDSRC: "VO", "AC" or "V1"
    QString language; // FLDLNG: "EN" or "DE"
    QString title; // FLDTIT (seventh column): grid column title
    QString caption; // FLDCAP (eighth column): caption in sort-order lists and index lines
    QString description; // FLDDES: what the filter builder lists
};

// The languages the dictionary ships, and its sources with the layouts they
// describe.
QStringList dictionaryLanguages();
QStringList dictionarySources();
const engine::FieldList* layoutOfSource(const QString& source);

// Every row, grouped by source, then language, each group in field order,
// which is the order readers rely on.
std::vector<DictionaryRow> dictionaryRows();

// Writes KyoDic.dbf at path (Windows-1252), replacing any earlier file.
void writeFieldDictionary(const QString& path);

} // namespace kyo::store
