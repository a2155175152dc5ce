/*
 * Parses the property list that "simctl listapps" prints into a set of installed bundle
 * identifiers. The set takes both the top-level keys and each entry's CFBundleIdentifier text.
 */
#include "InstalledSimulatorApplications.h"

#include "Platform/PropertyList.h"

#include <QVariantMap>

namespace InstalledSimulatorApplications {

std::expected<QSet<QString>, SimulatorApplicationListError> installedBundleIdentifiers(
        const QString &listAppsOutput)
{
    const auto list = PropertyList::fromData(listAppsOutput.toUtf8());
    // Only a top-level dictionary is accepted; an array or a single value fails the same way as
    // unreadable text.
    if (!list || list->typeId() != QMetaType::QVariantMap)
        return std::unexpected(SimulatorApplicationListError::invalidPropertyList());

    const QVariantMap applications = list->toMap();
    QSet<QString> identifiers;
    for (auto it = applications.cbegin(); it != applications.cend(); ++it) {
        // The key is taken even when its entry is not a dictionary, so a malformed entry still
        // counts as installed.
        identifiers.insert(it.key());
        if (it.value().typeId() != QMetaType::QVariantMap)
            continue;
        const QVariant bundleIdentifier
                = it.value().toMap().value(QStringLiteral("CFBundleIdentifier"));
        // An identifier that is not text, or is empty, is ignored; one that repeats a key simply
        // merges in the set.
        if (bundleIdentifier.typeId() == QMetaType::QString
            && !bundleIdentifier.toString().isEmpty())
            identifiers.insert(bundleIdentifier.toString());
    }
    return identifiers;
}

} // namespace InstalledSimulatorApplications
