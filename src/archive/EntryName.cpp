#include "archive/EntryName.h"

#include "core/Translation.h"

#include <QStringList>

namespace kyo::archive {

QString extractedName(const QString& entryName, NameFault* fault)
{
    const auto refuse = [fault](NameFault why) {
        *fault = why;
        return QString();
    };
    *fault = NameFault::None;
    if (entryName.isEmpty())
        return refuse(NameFault::Empty);
    for (const QChar c : entryName)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return refuse(NameFault::ControlChar);
    if (entryName.contains(QLatin1Char('\\')))
        return refuse(NameFault::Backslash);
    if (entryName.startsWith(QLatin1Char('/')) || (entryName.size() >= 2 && entryName[1] == QLatin1Char(':')))
        return refuse(NameFault::Absolute);
    if (entryName.endsWith(QLatin1Char('/')))
        return refuse(NameFault::Folder);
    const QStringList parts = entryName.split(QLatin1Char('/'));
    for (const QString& part : parts)
        if (part == QLatin1String(".."))
            return refuse(NameFault::ParentStep);
    const QString last = parts.last();
    if (last.isEmpty() || last == QLatin1String("."))
        return refuse(NameFault::Empty);
    return last;
}

QString nameFaultText(NameFault fault)
{
    switch (fault) {
    case NameFault::None:
        return {};
    case NameFault::Empty:
        return kyo::tr("the entry has no file name");
    case NameFault::Absolute:
        return kyo::tr("the entry names an absolute path");
    case NameFault::ParentStep:
        return kyo::tr("the entry name leads out of the folder");
    case NameFault::Backslash:
        return kyo::tr("the entry name holds a backslash");
    case NameFault::ControlChar:
        return kyo::tr("the entry name holds a control character");
    case NameFault::Folder:
        return kyo::tr("the entry is a folder");
    }
    return {};
}

} // namespace kyo::archive
