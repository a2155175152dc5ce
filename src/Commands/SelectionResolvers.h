#pragma once

#include "Commands/ServiceError.h"
#include "Models/ConfigurationList.h"
#include "Models/RunDestination.h"
#include "Models/RunnerConfiguration.h"
#include "Models/XcodeInstallation.h"
#include "Services/XcodeDiscoveryService.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <QCoro/QCoroTask>

#include <expected>
#include <optional>

struct ConfigurationStoreSnapshot;

// How a command turns a loose reference (or none) into the one configuration, Xcode, scheme,
// destination or build configuration it works on. A reference is trimmed first; an absent or
// blank one takes the default where one is clear. Names compare ignoring case, identifiers and
// paths exactly. Every criterion is tried on every candidate in one pass, so a reference that
// fits two candidates in different ways is ambiguous; only a configuration's UUID goes first.
// A match is the candidate as listed, never the reference.
namespace SelectionResolvers {

// A reference as the client sent it, in single quotes and always on one line: what the
// refusals quote.
QString quoted(const QString &text);
// The reference trimmed of white space and line breaks; none when absent or blank.
std::optional<QString> trimmedReference(const std::optional<QString> &reference);
// Equal ignoring letter case, canonically equivalent spellings included.
bool namesEqual(QStringView lhs, QStringView rhs);
// Equal texts, canonically equivalent spellings included.
bool identifiersEqual(QStringView lhs, QStringView rhs);

// By UUID, then by name; without a reference, the active configuration.
[[nodiscard]] std::expected<RunnerConfiguration, ServiceError> resolveConfiguration(
        const std::optional<QString> &reference, const ConfigurationStoreSnapshot &snapshot);
// The three configurations whose lower-cased names are closest to the lower-cased reference,
// as "<UUID> <name>": nearest first, then by name, then in store order.
QStringList closestConfigurationNames(const QString &reference,
                                      const ConfigurationList &configurations);
// Levenshtein distance over user-perceived characters.
qsizetype editDistance(QStringView lhs, QStringView rhs);

// A path reference as a standardized absolute path: a leading "~" is the home folder, a relative
// path counts from the current folder.
QString standardizedReferencePath(const QString &reference);
bool matchesXcodeReference(const XcodeInstallation &installation,
                           const QString &reference,
                           const QString &standardizedPath);
// The application bundle a path names: the path itself when it ends in ".app", or the bundle
// of ".../X.app/Contents/Developer".
std::optional<QString> enclosingXcodeApplicationPath(const QString &standardizedPath);
// Without a reference: the current installation, else the only one.
[[nodiscard]] std::expected<XcodeInstallation, ServiceError> defaultXcode(
        const QList<XcodeInstallation> &installations);
// An application that discovery did not list is inspected when the reference names one; a stop
// on the token stops that inspection, which then finds nothing.
[[nodiscard]] QCoro::Task<std::expected<XcodeInstallation, ServiceError>> resolveXcode(
        std::optional<QString> reference,
        QList<XcodeInstallation> installations,
        XcodeDiscoveryService discovery,
        std::stop_token stopToken = {});

// Without a reference: the only scheme, else the one named like the container.
[[nodiscard]] std::expected<QString, ServiceError> resolveScheme(
        const std::optional<QString> &reference,
        const QStringList &schemes,
        const QString &containerPath);
// By identity ("<platform>|<identifier>"), identifier or name; without a reference, the only one.
[[nodiscard]] std::expected<RunDestination, ServiceError> resolveDestination(
        const std::optional<QString> &reference, const QList<RunDestination> &destinations);
// The first listed name equal to the reference; without one, "Debug" when it is listed or the
// list is empty, else the first.
[[nodiscard]] std::expected<QString, ServiceError> resolveBuildConfiguration(
        const std::optional<QString> &reference, const QStringList &buildConfigurations);

// "<display name>: <application path>"
QString xcodeSuggestion(const XcodeInstallation &installation);
// "<name>: <identifier> [<platform>]"
QString destinationSuggestion(const RunDestination &destination);

} // namespace SelectionResolvers
