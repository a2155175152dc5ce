#pragma once

#include <QString>
#include <QUrl>

// Why a chosen location gave no project container. The configuration editor shows the
// description as its error message.
struct ProjectDiscoveryError
{
    enum class Kind {
        // A folder with no container in it or one folder below; carries the folder.
        noContainers,
        // Nothing at the location, or a file that is not named like a container.
        unsupportedSelection,
    };

    Kind kind = Kind::unsupportedSelection;
    QUrl location;

    static ProjectDiscoveryError noContainers(QUrl location);
    static ProjectDiscoveryError unsupportedSelection();

    QString description() const;

    bool operator==(const ProjectDiscoveryError &) const = default;
};
