#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>

class UserDefaults;

// Where a window remembers its place and size between launches: its saved geometry, as text,
// under its autosave name in the user defaults. Without defaults nothing is remembered.
class WindowFrameMemory
{
public:
    WindowFrameMemory(UserDefaults *defaults, QString autosaveName);

    bool remembers() const;
    // The geometry last stored; empty when there is none.
    QByteArray geometry() const;
    void setGeometry(const QByteArray &geometry);

private:
    QPointer<UserDefaults> m_defaults;
    QString m_autosaveName;
};
