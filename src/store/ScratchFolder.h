#pragma once

#include <QString>

namespace kyo::store {

// The scratch folder of this process inside an open project folder
// (".nix-<host>-<pid>/"). While it is claimed, every scratch table name
// ("Nix1.dbf", "NixImp.Zip") that table objects and statements use in the
// project folder resolves into it, so two copies of KYO working on one
// project never overwrite or delete each other's scratch files. A lock held
// on a file inside it tells other copies it is in use; a scratch folder
// whose lock is free was left behind by a crash.
class ScratchFolder {
public:
    ScratchFolder() = default;
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Creates and claims the scratch folder of projectFolder (ending with
    // '/'). Returns false with errorMessage set when it cannot.
    bool claim(const QString& projectFolder, QString* errorMessage = nullptr);
    // Deletes this process's scratch folder and every other one whose lock is
    // free, and ends the mapping. When no other copy holds the project then,
    // stray scratch files in the project folder itself go too.
    void release();

    bool isClaimed() const { return lockFd_ >= 0; }
    const QString& path() const { return path_; }

    // Scratch folders of the project that no running copy holds.
    static int removeAbandoned(const QString& projectFolder);
    // The Nix* files of the project folder itself, except those an
    // unfinished operation still needs.
    static int removeStrayScratchFiles(const QString& projectFolder);

private:
    QString projectFolder_;
    QString path_;
    int lockFd_ = -1;
};

inline constexpr const char* kScratchPrefix = ".nix-";

} // namespace kyo::store
