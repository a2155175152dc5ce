#pragma once

#include <QString>

// The application folder: where configurations, logs, derived data and the socket live.
// One injectable value, so that tests point every store at a temporary folder.
class AppPaths
{
public:
    // The user's generic data location plus "Quillstem".
    static AppPaths standard();
    explicit AppPaths(QString applicationFolder);

    QString applicationFolder() const { return m_folder; }
    QString filePath(const QString &relativePath) const;

    QString configurationsFile() const { return filePath(QStringLiteral("configurations.json")); }
    QString agentSkillInstallationsFile() const
    {
        return filePath(QStringLiteral("agent-skill-installations.json"));
    }
    QString defaultSocketPath() const { return filePath(QStringLiteral("quillstem.sock")); }
    QString derivedDataFolder() const { return filePath(QStringLiteral("DerivedData")); }
    QString logsFolder() const { return filePath(QStringLiteral("Logs")); }
    QString lastRunLogFile() const { return filePath(QStringLiteral("Logs/last-run.log")); }
    QString operationsFile() const { return filePath(QStringLiteral("Logs/operations.json")); }
    QString operationLogsFolder() const { return filePath(QStringLiteral("Logs/Operations")); }

    bool operator==(const AppPaths &) const = default;

private:
    QString m_folder;
};
