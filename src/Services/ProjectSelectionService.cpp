/*
 * Builds the options for the project and Xcode open panels and runs them through the panel
 * function handed in. With no function, or when it returns an empty URL, the choice counts as
 * none.
 */
#include "ProjectSelectionService.h"

ProjectSelectionService::ProjectSelectionService(OpenPanel openPanel, SystemPaths systemPaths)
    : m_openPanel(std::move(openPanel))
    , m_systemPaths(std::move(systemPaths))
{ }

ProjectSelectionService::PanelOptions ProjectSelectionService::projectContainerPanel()
{
    // Fields not set here keep OpenPanelOptions' defaults.
    PanelOptions options;
    options.title = QStringLiteral("Choose an Xcode Project");
    options.message = QStringLiteral("Choose a project, workspace, or a folder containing one.");
    options.prompt = QStringLiteral("Choose");
    return options;
}

ProjectSelectionService::PanelOptions ProjectSelectionService::xcodeApplicationPanel() const
{
    PanelOptions options;
    options.title = QStringLiteral("Choose Xcode");
    options.message = QStringLiteral("Choose a full Xcode application.");
    options.prompt = QStringLiteral("Choose");
    options.canChooseFolders = false;
    options.applicationsOnly = true;
    // The applications folder is looked up through SystemPaths instead of being used literally.
    options.startingFolder = m_systemPaths.path(QStringLiteral("/Applications"));
    return options;
}

std::optional<QUrl> ProjectSelectionService::chooseProjectContainer() const
{
    return run(projectContainerPanel());
}

std::optional<QUrl> ProjectSelectionService::chooseXcodeApplication() const
{
    return run(xcodeApplicationPanel());
}

std::optional<QUrl> ProjectSelectionService::run(const PanelOptions &options) const
{
    if (!m_openPanel)
        return std::nullopt;
    std::optional<QUrl> chosen = m_openPanel(options);
    // An empty URL from the panel counts as a cancel, so callers see either nothing or a non-empty
    // URL.
    if (chosen && chosen->isEmpty())
        return std::nullopt;
    return chosen;
}
