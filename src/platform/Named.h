#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QString>
#include <utility>

namespace kyo::platform
{

// A control made with its control name as objectName, the name tests and
// help contexts find it by: named<QLineEdit>(this, "EdtSer"). Further
// arguments go to the constructor before the parent
// (named<QGroupBox>(this, "RdgPrV", title)). A numbered control takes its
// name as a QString (named<QLabel>(panel, QStringLiteral("LblSr%1").arg(s))).
template <typename T, typename Parent, typename... Args>
T* named(Parent* parent, const QString& name, Args&&... args)
{
    auto* object = new T(std::forward<Args>(args)..., parent);
    object->setObjectName(name);
    return object;
}

template <typename T, typename Parent, typename... Args>
T* named(Parent* parent, const char* name, Args&&... args)
{
    return named<T>(parent, QString::fromLatin1(name), std::forward<Args>(args)...);
}

// An entry of a pop-up menu with its control name: namedAction(PopMn1, "MnuOpn").
inline QAction* namedAction(QMenu* menu, const char* name)
{
    auto* action = named<QAction>(menu, name);
    menu->addAction(action);
    return action;
}

// The control of that name below root, nullptr when there is none.
template <typename T>
T* findNamed(const QObject* root, const char* name)
{
    return root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

} // namespace kyo::platform
