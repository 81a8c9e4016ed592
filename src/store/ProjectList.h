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

    // The rules of a renamed entry: a leading "*" gets a "-" in front, every
    // "=" goes (it would end the key), and the name is cut to 15 characters.
    static QString cleanName(const QString& typed);
};

inline constexpr int kProjectNameLength = 15;

} // namespace kyo::store
