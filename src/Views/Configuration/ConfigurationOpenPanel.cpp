#include "Views/Configuration/ConfigurationOpenPanel.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// The folder the last chosen item was in, for the rest of this session.
std::optional<QString> s_lastChosenFolder;

} // namespace

namespace ConfigurationOpenPanel {

QString startingFolder(const OpenPanelOptions &options,
                       const std::optional<QString> &lastChosenFolder,
                       const QString &homeFolder)
{
    if (options.startingFolder)
        return *options.startingFolder;
    if (lastChosenFolder && QFileInfo(*lastChosenFolder).isDir())
        return *lastChosenFolder;
    return homeFolder;
}

} // namespace ConfigurationOpenPanel

std::optional<QUrl> runConfigurationOpenPanel(const OpenPanelOptions &options)
{
    QFileDialog dialog;
    dialog.setWindowTitle(options.title);
    dialog.setLabelText(QFileDialog::Accept, options.prompt);
    // Our own dialog, so that a bundle folder (".xcodeproj", ".app") can be chosen as one item.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Projects, workspaces and applications are folders themselves: a folder mode chooses them.
    dialog.setFileMode(options.canChooseFolders ? QFileDialog::Directory
                                                : QFileDialog::ExistingFile);
    dialog.setDirectory(
            ConfigurationOpenPanel::startingFolder(options, s_lastChosenFolder, QDir::homePath()));
    if (options.applicationsOnly)
        dialog.setNameFilter(QStringLiteral("Applications (*.app)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return std::nullopt;
    const QUrl chosen = dialog.selectedUrls().constFirst();
    s_lastChosenFolder = QFileInfo(chosen.toLocalFile()).absolutePath();
    return chosen;
}
