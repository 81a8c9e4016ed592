#pragma once

#include <QString>

namespace kyo::engine {

// A folder as KYO names the files in it: its path ends in '/' (or it is
// empty, no folder), whichever way it was typed or stored, so no caller
// adds or checks the slash. Files are found in it without regard to letter
// case, and the scratch tables of a claimed project folder in the process's
// own scratch folder (FolderPath). A QString converts to a Folder where one
// is taken, so a setting's text is used as it stands and stored unchanged.
class Folder {
public:
    Folder() = default;
    // path with or without its trailing '/', absolute or relative to the
    // working folder; kept as it is spelled otherwise.
    Folder(const QString& path);
    // The folder the file at filePath is in, made absolute.
    static Folder of(const QString& filePath);
    // path made absolute against the working folder and cleaned ("a/./b/.." is "a").
    static Folder absolute(const QString& path);

    bool isEmpty() const { return path_.isEmpty(); }
    // With the trailing '/'; empty for no folder.
    const QString& path() const { return path_; }

    // The file called name in this folder: the existing file of that name
    // whatever its letter case, else name as asked (FolderPath::resolve).
    // No folder stands for the working folder ("./name").
    QString file(const QString& name) const;
    QString file(const char* latin1Name) const { return file(QString::fromLatin1(latin1Name)); }
    // True when the folder holds a file (not a folder) of that name, whatever its letter case.
    bool hasFile(const QString& name) const;
    bool hasFile(const char* latin1Name) const { return hasFile(QString::fromLatin1(latin1Name)); }
    // name in this folder exactly as spelled, with no look-up: a file that
    // is to have that very name.
    QString exactly(const QString& name) const { return path_ + name; }
    // A folder inside this one.
    Folder folder(const QString& name) const { return Folder(path_ + name); }

    // The same folder as other, the letter case aside (as file names are
    // matched); both as spelled, not resolved on disk.
    bool sameAs(const Folder& other) const;
    bool operator==(const Folder& other) const { return path_ == other.path_; }

private:
    QString path_;
};

} // namespace kyo::engine
