#pragma once

#include <QString>
#include <QStringList>

namespace kyo::store {

// The list of known projects: section Prjs of Kyo.ini, one line per project,
// the name as key and the project folder as value, in the order shown.
struct ProjectList {
    QStringList names;
    QStringList folders;  // same index as names

    int size() const { return static_cast<int>(names.size()); }
    int indexOf(const QString& name) const;

    // ReadPrjs: names from the keys, folders from everything after the first "=".
    static ProjectList read(const QString& settingsFile);
    // WritePrjs: erases section Prjs and writes it again in list order; with
    // selectedFirst >= 0 that entry is written first (the project just opened
    // moves to the top). Returns false with errorMessage set on failure.
    bool write(const QString& settingsFile, int selectedFirst = -1, QString* errorMessage = nullptr) const;

    void remove(int index);

    // The entry of a project folder (compared as absolute paths, with or
    // without the trailing '/'), or -1.
    int indexOfFolder(const QString& folder) const;
    // Adds an entry for folder named after its last part, made unique in
    // the list; returns its index.
    int addFolder(const QString& folder);

    // The rules of a renamed entry: a leading "*" gets a "-" in front, every
    // "=" goes (it would end the key), and the name is cut to 15 characters.
    static QString cleanName(const QString& typed);
    // Why a cleaned name cannot stand as a key of Kyo.ini (empty, or
    // beginning with "[" or ";", which a reader takes for a section or a
    // comment); empty when it can.
    static QString nameProblem(const QString& cleaned);
};

inline constexpr int kProjectNameLength = 15;

} // namespace kyo::store
