#pragma once

#include "Models/OpenPanelOptions.h"
#include "Platform/SystemPaths.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The two open panels of the configuration editor: one for a project location, one for an Xcode
// application. Core holds what each panel asks and allows; showing it is a function the
// application hands in (a QFileDialog there), so this library needs no widgets. What the user
// chose is passed on unchecked: discovery and Xcode discovery judge it.
class ProjectSelectionService
{
public:
    using PanelOptions = OpenPanelOptions;

    // Runs a modal panel and returns the chosen URL, or nothing when it was cancelled.
    using OpenPanel = std::function<std::optional<QUrl>(const PanelOptions &options)>;

    explicit ProjectSelectionService(OpenPanel openPanel,
                                     SystemPaths systemPaths = SystemPaths::fromEnvironment());

    std::optional<QUrl> chooseProjectContainer() const;
    std::optional<QUrl> chooseXcodeApplication() const;

    static PanelOptions projectContainerPanel();
    PanelOptions xcodeApplicationPanel() const;

private:
    std::optional<QUrl> run(const PanelOptions &options) const;

    OpenPanel m_openPanel;
    SystemPaths m_systemPaths;
};
