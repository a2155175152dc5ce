#pragma once

#include "Models/StandardizedPath.h"
#include "Services/AgentSkillInstallationStore.h"
#include "Services/AgentSkillInstaller.h"
#include "SkillFolders.h"
#include "ViewModels/Settings/AgentSkillSettingsModel.h"

#include <QTemporaryDir>

#include <QCoro/QCoroSignal>

#include <memory>

// A temporary world for the settings model: the application's skill folder, a home folder and
// the list file, all inside one temporary folder.
class ModelFixture
{
public:
    ModelFixture()
    {
        m_bundled = m_dir.filePath(QStringLiteral("App/Resources/quillstem-cli"));
        m_home = m_dir.filePath(QStringLiteral("home"));
        m_listFile = m_dir.filePath(QStringLiteral("Application/agent-skill-installations.json"));
        m_ready = m_dir.isValid() && SkillFolders::makeManagedSkill(m_bundled, "2")
                && QDir().mkpath(m_home);
    }

    bool isReady() const { return m_ready; }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QString bundled() const { return m_bundled; }
    QString home() const { return m_home; }
    QString listFile() const { return m_listFile; }
    QString chatGPTFolder() const
    {
        return m_home + QStringLiteral("/.agents/skills/quillstem-cli");
    }
    QString claudeFolder() const
    {
        return m_home + QStringLiteral("/.claude/skills/quillstem-cli");
    }

    std::unique_ptr<AgentSkillSettingsModel> makeModel(
            AgentSkillSettingsModel::InstallAction install
            = AgentSkillSettingsModel::defaultInstallAction(),
            AgentSkillSettingsModel::UninstallAction uninstall
            = AgentSkillSettingsModel::defaultUninstallAction()) const
    {
        return std::make_unique<AgentSkillSettingsModel>(
                QUrl::fromLocalFile(m_bundled),
                std::make_unique<AgentSkillInstallationStore>(QUrl::fromLocalFile(m_listFile)),
                QUrl::fromLocalFile(m_home),
                std::move(install),
                std::move(uninstall));
    }

    // The list as a fresh store reads it from disk.
    QList<AgentSkillInstallation> savedList() const
    {
        auto loaded
                = AgentSkillInstallationStore(QUrl::fromLocalFile(m_listFile)).loadInstallations();
        return loaded ? *loaded : QList<AgentSkillInstallation>();
    }

    // Makes every later save fail: a file takes the application folder's name.
    bool blockSaving() const
    {
        const QString folder = QFileInfo(m_listFile).path();
        return QDir(folder).removeRecursively() && SkillFolders::writeFile(folder, "in the way");
    }

private:
    QTemporaryDir m_dir;
    QString m_bundled;
    QString m_home;
    QString m_listFile;
    bool m_ready = false;
};

// Holds an install or removal open until the test lets it go, so that the model can be seen
// while an item works.
class Gate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

inline QCoro::Task<AgentSkillSettingsModel::InstallResult> installAfterGate(
        QPointer<Gate> gate, QUrl source, QUrl destination, AgentSkillReplacementMode mode)
{
    if (gate)
        co_await qCoro(gate.data(), &Gate::opened);
    co_return AgentSkillInstaller(StandardizedPath::of(destination))
            .install(source, destination, mode);
}

// Records every mode an install is asked for, then installs for real.
inline QCoro::Task<AgentSkillSettingsModel::InstallResult> recordingInstall(
        std::shared_ptr<QList<AgentSkillReplacementMode>> modes,
        QUrl source,
        QUrl destination,
        AgentSkillReplacementMode mode)
{
    modes->append(mode);
    co_return AgentSkillInstaller(StandardizedPath::of(destination))
            .install(source, destination, mode);
}
