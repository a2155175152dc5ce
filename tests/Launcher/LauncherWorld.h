/*
 * Builds a throwaway file tree under one QTemporaryDir for settings-model tests: a "root" folder
 * standing in for the system root, a "tmp" folder, and an executable bundled tool in an
 * application bundle outside the root. A test places a file or link at the launcher path (the root
 * plus the installation path) with putLauncher or putLink. makeModel then gives a
 * CommandLineToolSettingsModel the bundled tool, the installation URL, SystemPaths over the root
 * and the test's own install and uninstall actions. The constructor reports failure only through
 * isReady, so a test checks that first.
 */
#pragma once

#include "LauncherFiles.h"
#include "Platform/SystemPaths.h"
#include "Services/CommandLauncherScripts.h"
#include "ViewModels/Settings/CommandLineToolSettingsModel.h"

#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// A temporary world for the launcher settings model: a system root whose "/usr/local/bin" holds
// whatever a test puts at the launcher path, and an application elsewhere with its bundled
// command-line tool.
class LauncherWorld
{
public:
    LauncherWorld()
    {
        // The && chain stops at the first failing step, so false means the temporary folder, root,
        // tmp folder or bundled tool is absent.
        m_ready = m_dir.isValid() && QDir().mkpath(root()) && QDir().mkpath(temporaryFolder())
                && LauncherFiles::writeFile(bundledTool(), "#!/bin/sh\necho helper\n", true);
    }

    bool isReady() const { return m_ready; }
    QString folder() const { return m_dir.path(); }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QString root() const { return m_dir.filePath(QStringLiteral("root")); }
    QString temporaryFolder() const { return m_dir.filePath(QStringLiteral("tmp")); }
    QString bundledTool() const
    {
        return m_dir.filePath(
                QStringLiteral("Applications/Quillstem.app/Contents/Helpers/quillstem"));
    }
    // The launcher path on disk, under the root.
    QString launcherPath() const { return root() + CommandLauncherScripts::installationPath(); }
    // Unlike launcherPath, this URL carries the system path without the root prefix; the model
    // receives it together with SystemPaths(root()).
    static QUrl installationURL()
    {
        return QUrl::fromLocalFile(CommandLauncherScripts::installationPath());
    }

    // writeFile makes parent folders, then sets mode 0755 when executable and 0644 otherwise; any
    // failed step returns false.
    bool putLauncher(const QString &text, bool executable = true) const
    {
        return LauncherFiles::writeFile(launcherPath(), text.toUtf8(), executable);
    }
    // symlink never overwrites, so this fails when anything is already at the launcher path.
    bool putLink(const QString &target) const
    {
        return LauncherFiles::makeLink(target, launcherPath());
    }

    std::unique_ptr<CommandLineToolSettingsModel> makeModel(
            CommandLineToolSettingsModel::InstallAction install,
            CommandLineToolSettingsModel::UninstallAction uninstall) const
    {
        return std::make_unique<CommandLineToolSettingsModel>(QUrl::fromLocalFile(bundledTool()),
                                                              installationURL(),
                                                              SystemPaths(root()),
                                                              std::move(install),
                                                              std::move(uninstall));
    }

private:
    // QTemporaryDir removes the whole tree, root and application included, when the world is
    // destroyed.
    QTemporaryDir m_dir;
    bool m_ready = false;
};
