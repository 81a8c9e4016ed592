#pragma once

#include <QString>

namespace kyo::archive {

// Why an entry name read from an archive cannot be extracted.
enum class NameFault {
    None,
    Empty,       // nothing left of the name
    Absolute,    // starts with "/" or a drive letter
    ParentStep,  // a ".." part: the name would climb out of the folder
    Backslash,   // a "\" (another system's folder delimiter, or a trick)
    ControlChar, // a NUL or another control character
    Folder,      // the entry is a folder ("name/")
};

// The file name an entry is extracted under: its last path part, since
// entries are extracted without their folder names. fault tells why a name
// is refused; the returned name is then empty.
QString extractedName(const QString& entryName, NameFault* fault);

// The text of a fault, translated.
QString nameFaultText(NameFault fault);

} // namespace kyo::archive
