#pragma once

#include "Process/Command.h"

#include <QFile>
#include <QTemporaryDir>

// Small /bin/sh children for process tests: each script is written into the test's folder so its
// exact bytes and timing are under the test's control.
class ShellCommands
{
public:
    bool isValid() const { return m_folder.isValid(); }
    QString path(const QString &name) const { return m_folder.filePath(name); }

    Command script(const QString &body, const QStringList &arguments = {})
    {
        const QString file = m_folder.filePath(QStringLiteral("script%1.sh").arg(++m_count));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file));
        out.write(body.toUtf8());
        out.close();
        return Command{QUrl::fromLocalFile(QStringLiteral("/bin/sh")),
                       QStringList{file} + arguments,
                       {{QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")}},
                       std::nullopt};
    }

    QString read(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir m_folder;
    int m_count = 0;
};
