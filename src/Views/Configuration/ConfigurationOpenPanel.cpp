#include "Views/Configuration/ConfigurationOpenPanel.h"

#include <QFileDialog>

std::optional<QUrl> runConfigurationOpenPanel(const ProjectSelectionService::PanelOptions &options)
{
    QFileDialog dialog;
    dialog.setWindowTitle(options.title);
    dialog.setLabelText(QFileDialog::Accept, options.prompt);
    // Our own dialog, so that a bundle folder (".xcodeproj", ".app") can be chosen as one item.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Projects, workspaces and applications are folders themselves: a folder mode chooses them.
    dialog.setFileMode(options.canChooseFolders ? QFileDialog::Directory
                                                : QFileDialog::ExistingFile);
    if (options.startingFolder)
        dialog.setDirectory(*options.startingFolder);
    if (options.applicationsOnly)
        dialog.setNameFilter(QStringLiteral("Applications (*.app)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return std::nullopt;
    return dialog.selectedUrls().constFirst();
}
