#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace kyo::store
{

using IniEntries = std::vector<std::pair<QString, QString>>;

// The keys of the project header in the order they are written, with the
// values of the header template: a project made from the templates still has
// its parameters to be set (h_Niew 3).
IniEntries headerTemplateEntries();

// Writes a header file: section Project with the entries in their order,
// CR LF line ends, Windows-1252 text, replacing any earlier file in one step.
// EngineError when it cannot be written.
void writeHeaderFile(const QString& path, const IniEntries& entries);

// The five system accounts ("000000", type S, one per series) that every
// project starts with; their currency is filled in when the project's
// reference currency is chosen.
void appendSystemAccounts(const QString& accountsPath);

// Writes into the program folder an empty template of every table (the
// accounts template holds the system accounts), the header template
// KyoMem.ini and the field dictionary KyoDic.dbf, replacing earlier files.
void writeProgramTemplates(const QString& programFolder);

} // namespace kyo::store
