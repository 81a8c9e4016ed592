#pragma once

#include <QString>

namespace kyo::engine
{
class Table;
}

namespace kyo::store
{

// Scratch tables are dBase tables of the project folder whose names begin
// with "Nix". One is made by copying a template of the program folder (or a
// project table) byte for byte under the scratch name, which gives an empty
// (or full) table of the right layout, or by a CREATE TABLE statement; the
// next use overwrites it, and closing the project deletes every Nix* file.
// While a project is open its scratch names resolve into the process's own
// scratch folder, so two copies of KYO on one project never meet there.
namespace Scratch
{
inline constexpr const char* kNix = "Nix.dbf";
inline constexpr const char* kNix1 = "Nix1.dbf";
inline constexpr const char* kNix2 = "Nix2.dbf";
inline constexpr const char* kNix3 = "Nix3.dbf";
inline constexpr const char* kNixVb = "NixVb.dbf";
inline constexpr const char* kNixVc = "NixVc.dbf";
inline constexpr const char* kNixAut = "NixAut.dbf";
inline constexpr const char* kNixVo1 = "NixVo1.dbf";
inline constexpr const char* kNixTmp = "NixTmp.dbf";
inline constexpr const char* kNixVou = "NixVou.dbf";
inline constexpr const char* kNixImpZip = "NixImp.Zip";
// The currencies window's working copy: a scratch table of the project folder
// like the others (in this copy's scratch folder), so two copies editing
// the currencies of different projects never share one.
inline constexpr const char* kNixA1 = "NixA1.dbf";
} // namespace Scratch

// The path a scratch name of the project folder stands for now.
QString scratchPath(const QString& projectFolder, const QString& scratchName);

// Makes scratchName in the project folder a copy of the table at sourcePath,
// replacing any earlier file of that name in one step. EngineError when the
// source cannot be read or the copy cannot be written.
void copyToScratch(const QString& sourcePath, const QString& projectFolder, const QString& scratchName);

// The same from a template of the program folder (e.g. "KyoAcc.dbf").
void copyTemplateToScratch(const QString& programFolder, const QString& templateName, const QString& projectFolder,
    const QString& scratchName);

// What openScratchTable does with the records a scratch table holds.
enum class ScratchContent { Keep, Empty };

// Binds table to the scratch table scratchName of the project folder and
// opens it exclusively, without a filter; with Empty every record goes first
// (a template such as KyoAcc.dbf holds the system accounts of a new
// project). The table stays open. EngineError when it cannot be opened.
void openScratchTable(engine::Table& table, const QString& projectFolder, const QString& scratchName,
    ScratchContent content = ScratchContent::Keep);

// A template of the program folder copied to scratchName and emptied: a
// table of the template's layout without a record, closed again.
void copyEmptyTemplateToScratch(const QString& programFolder, const QString& templateName,
    const QString& projectFolder, const QString& scratchName);

// Deletes every file whose name begins with "Nix", whatever its extension,
// from the project folder and from its scratch folder; stops at the first
// file that cannot be deleted. Returns the number deleted.
int removeScratchFiles(const QString& projectFolder);

} // namespace kyo::store
