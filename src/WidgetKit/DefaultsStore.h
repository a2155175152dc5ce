#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// What the defaults-backed rows need of a user-defaults store. The rows must see writes made by
// anyone else in the process, which a bare settings file cannot tell them: the store announces
// every change of a key, and "written elsewhere" means written through the same store object.
class DefaultsStore : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // An invalid QVariant while the key is absent.
    [[nodiscard]] virtual QVariant value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;

Q_SIGNALS:
    // After the value under `key` was written, whatever it was written to.
    void valueChanged(const QString &key);
};
