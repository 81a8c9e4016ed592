#pragma once

#include <QObject>
#include <QString>
#include <utility>

namespace kyo::platform
{

// A control made with its control name as objectName, the name tests and
// help contexts find it by: named<QLineEdit>(this, "EdtSer"). Further
// arguments go to the constructor before the parent
// (named<QGroupBox>(this, "RdgPrV", title)).
template <typename T, typename Parent, typename... Args>
T* named(Parent* parent, const char* name, Args&&... args)
{
    auto* object = new T(std::forward<Args>(args)..., parent);
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// The control of that name below root, nullptr when there is none.
template <typename T>
T* findNamed(const QObject* root, const char* name)
{
    return root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

} // namespace kyo::platform
