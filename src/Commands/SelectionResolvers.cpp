/*
 * Turns a command's optional, loosely typed reference into one listed configuration, Xcode
 * installation, scheme, destination or build configuration, or into a ServiceError with a code, a
 * sentence and suggestions. Every resolver first passes the reference through trimmedReference. An
 * absent or blank reference falls to a default for its kind. Otherwise candidates are filtered
 * with namesEqual for names and identifiersEqual for identifiers and paths. Exactly one match is
 * returned, while zero and several matches produce different refusals. Only resolveXcode is a
 * coroutine, because a bundle path that discovery did not list is inspected asynchronously.
 */
#include "SelectionResolvers.h"

#include "Models/ControlCharacters.h"
#include "Models/JsonTextForms.h"
#include "Models/PathText.h"
#include "Models/StandardizedPath.h"
#include "Services/ConfigurationStoreSnapshot.h"

#include <QDir>
#include <QTextBoundaryFinder>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace {

using SelectionResolvers::quoted;

// Extended grapheme clusters, each in its composed form so that canonically equivalent
// spellings of one character compare equal.
QStringList characters(QStringView text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    // Each position returned closes a cluster that began at start, so "ab" yields "a" then "b".
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        result.append(text.sliced(start, end - start)
                              .toString()
                              .normalized(QString::NormalizationForm_C));
        start = end;
    }
    return result;
}

// Absolute, then "." and ".." resolved, without touching the disk.
QString standardizedPath(const QString &path)
{
    // A relative path is joined to the process's current directory at call time, so "Xcode.app"
    // run from /Applications becomes "/Applications/Xcode.app" before StandardizedPath resolves
    // the dots.
    return StandardizedPath::of(
            QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

QString fileNameWithoutExtension(const QString &path)
{
    return PathText::withoutPathExtension(PathText::lastPathComponent(path)).toString();
}

bool hasApplicationExtension(QStringView path)
{
    // Both tests must hold. The whole path must end in ".app" in any letter case, and stripping
    // the extension from the last component must shorten it, so PathText must also see an
    // extension there.
    return path.endsWith(QLatin1String(".app"), Qt::CaseInsensitive)
            && PathText::withoutPathExtension(PathText::lastPathComponent(path)).size()
            < PathText::lastPathComponent(path).size();
}

QStringList allXcodeSuggestions(const QList<XcodeInstallation> &installations)
{
    QStringList suggestions;
    for (const XcodeInstallation &installation : installations)
        suggestions.append(SelectionResolvers::xcodeSuggestion(installation));
    return suggestions;
}

QStringList allDestinationSuggestions(const QList<RunDestination> &destinations)
{
    QStringList suggestions;
    for (const RunDestination &destination : destinations)
        suggestions.append(SelectionResolvers::destinationSuggestion(destination));
    return suggestions;
}

std::expected<XcodeInstallation, ServiceError> xcodeFailure(
        const QString &reference,
        const QList<XcodeInstallation> &matches,
        const QList<XcodeInstallation> &installations)
{
    // With no match, every installation is suggested. With several matches, only the matching
    // bundles' paths are suggested, since a path tells them apart.
    if (matches.isEmpty())
        return std::unexpected(ServiceError{QStringLiteral("xcode_not_found"),
                                            QStringLiteral("No Xcode installation matches ")
                                                    + quoted(reference) + QLatin1Char('.'),
                                            allXcodeSuggestions(installations)});
    QStringList paths;
    for (const XcodeInstallation &match : matches)
        paths.append(match.appPath);
    return std::unexpected(ServiceError{QStringLiteral("ambiguous_selection"),
                                        QStringLiteral("More than one Xcode installation matches ")
                                                + quoted(reference) + QLatin1Char('.'),
                                        paths});
}

} // namespace

namespace SelectionResolvers {

QString quoted(const QString &text)
{
    // The inside is escaped before the quotes are added, so the quotes always bracket the whole
    // reference.
    return QLatin1Char('\'') + ControlCharacters::escaped(text) + QLatin1Char('\'');
}

std::optional<QString> trimmedReference(const std::optional<QString> &reference)
{
    if (!reference)
        return std::nullopt;
    // QString::trimmed takes every white space and line break character away, U+2028 included.
    QString trimmed = reference->trimmed();
    // A reference made only of spaces counts as no reference, so it takes the default path rather
    // than failing to match.
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar unit) { return unit.unicode() < 0x80; });
}

bool namesEqual(QStringView lhs, QStringView rhs)
{
    if (lhs.compare(rhs, Qt::CaseInsensitive) == 0)
        return true;
    // ASCII is its own normal form, so the comparison above was the whole answer: a name asked
    // for among thousands is not normalized thousands of times.
    if (isAscii(lhs) && isAscii(rhs))
        return false;
    // "Cafe\u0301" is "Caf\u00E9" as the user sees it, whichever way a keyboard or a file spelt it.
    return lhs.toString()
                   .normalized(QString::NormalizationForm_C)
                   .compare(rhs.toString().normalized(QString::NormalizationForm_C),
                            Qt::CaseInsensitive)
            == 0;
}

bool identifiersEqual(QStringView lhs, QStringView rhs)
{
    // Exact comparison runs first, and normalization runs only when it fails. Case still matters,
    // so "ABC" and "abc" never match as identifiers.
    if (lhs == rhs)
        return true;
    return lhs.toString().normalized(QString::NormalizationForm_C)
            == rhs.toString().normalized(QString::NormalizationForm_C);
}

std::expected<RunnerConfiguration, ServiceError> resolveConfiguration(
        const std::optional<QString> &reference, const ConfigurationStoreSnapshot &snapshot)
{
    const std::optional<QString> trimmed = trimmedReference(reference);
    if (!trimmed) {
        if (const RunnerConfiguration *active = snapshot.activeConfiguration())
            return *active;
        return std::unexpected(ServiceError{
                QStringLiteral("no_active_configuration"),
                QStringLiteral("Quillstem has no active configuration."),
                {QStringLiteral(
                        "Create one with 'quillstem config create' or in Quillstem settings.")}});
    }
    // A reference that parses as a UUID but matches no stored id is not rejected. It falls through
    // to name matching, so a configuration whose name looks like a UUID can still be found.
    if (const std::optional<QUuid> id = Json::parseUuid(*trimmed)) {
        for (const RunnerConfiguration &configuration : snapshot.configurations) {
            if (configuration.id == *id)
                return configuration;
        }
    }
    QList<RunnerConfiguration> matches;
    for (const RunnerConfiguration &configuration : snapshot.configurations) {
        if (namesEqual(configuration.name, *trimmed))
            matches.append(configuration);
    }
    // Exactly one name match wins. Duplicates are reported with each match's UUID, which the UUID
    // lookup above accepts.
    if (matches.size() == 1)
        return matches.first();
    // With no match at all, the suggestions are the three nearest names rather than the whole
    // store.
    if (matches.isEmpty())
        return std::unexpected(
                ServiceError{QStringLiteral("configuration_not_found"),
                             QStringLiteral("No Quillstem configuration matches ")
                                     + quoted(*trimmed) + QLatin1Char('.'),
                             closestConfigurationNames(*trimmed, snapshot.configurations)});
    QStringList ids;
    for (const RunnerConfiguration &match : matches)
        ids.append(Json::formatUuid(match.id));
    return std::unexpected(ServiceError{QStringLiteral("ambiguous_selection"),
                                        QStringLiteral("More than one configuration is named ")
                                                + quoted(*trimmed)
                                                + QStringLiteral(". Use its UUID."),
                                        ids});
}

QStringList closestConfigurationNames(const QString &reference,
                                      const ConfigurationList &configurations)
{
    struct Candidate
    {
        qsizetype distance;
        const RunnerConfiguration *configuration;
    };
    const QString lowered = reference.toLower();
    std::vector<Candidate> candidates;
    candidates.reserve(configurations.size());
    for (const RunnerConfiguration &configuration : configurations)
        candidates.push_back({editDistance(lowered, configuration.name.toLower()), &configuration});
    // Both sides were lower-cased, so "debug" and "Debug" are at distance 0. stable_sort keeps
    // store order where both distance and case-insensitive name are equal, which makes the three
    // suggestions deterministic. Candidates point into configurations, which the sort leaves
    // untouched.
    std::stable_sort(
            candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
                if (a.distance != b.distance)
                    return a.distance < b.distance;
                return a.configuration->name.compare(b.configuration->name, Qt::CaseInsensitive)
                        < 0;
            });
    QStringList suggestions;
    for (const Candidate &candidate : candidates) {
        if (suggestions.size() == 3)
            break;
        // Fewer than three lines come back when the store is smaller, and none when it is empty.
        // The UUID leads each line because that is the form resolveConfiguration looks up first.
        suggestions.append(Json::formatUuid(candidate.configuration->id) + QLatin1Char(' ')
                           + ControlCharacters::escaped(candidate.configuration->name));
    }
    return suggestions;
}

// Uses two-row dynamic programming. previous holds the costs of the first i-1 clusters of lhs
// against every prefix of rhs, and current is the row being built. For "kitten" against "sitting"
// the final cell is 3: two substitutions and one insertion.
qsizetype editDistance(QStringView lhs, QStringView rhs)
{
    // Working on clusters means an accented letter or a combined emoji costs one edit, not one per
    // UTF-16 unit.
    const QStringList first = characters(lhs);
    const QStringList second = characters(rhs);
    std::vector<qsizetype> previous(second.size() + 1);
    std::vector<qsizetype> current(second.size() + 1);
    for (qsizetype j = 0; j <= second.size(); ++j)
        previous[j] = j;
    for (qsizetype i = 1; i <= first.size(); ++i) {
        current[0] = i;
        for (qsizetype j = 1; j <= second.size(); ++j) {
            const qsizetype replace
                    = previous[j - 1] + (first.at(i - 1) == second.at(j - 1) ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, replace});
        }
        // After the swap, previous holds the finished row. When lhs is empty the loop never runs,
        // and the result is rhs's cluster count.
        std::swap(previous, current);
    }
    return previous[second.size()];
}

QString standardizedReferencePath(const QString &reference)
{
    QString path = reference;
    // Only a bare "~" or a "~/..." prefix expands, so "~/Xcode.app" becomes the home path plus
    // "/Xcode.app". A form like "~name" is not absolute, so it is joined to the current directory
    // instead.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    return standardizedPath(path);
}

bool matchesXcodeReference(const XcodeInstallation &installation,
                           const QString &reference,
                           const QString &standardizedReference)
{
    // Paths are standardized on both sides and compared case-sensitively. Names are compared
    // ignoring case against the trimmed reference as typed. Any one of the four criteria is
    // enough, so a single reference can match different installations in different ways.
    return identifiersEqual(standardizedPath(installation.appPath), standardizedReference)
            || identifiersEqual(standardizedPath(installation.developerDirectory),
                                standardizedReference)
            || namesEqual(installation.displayName(), reference)
            || namesEqual(fileNameWithoutExtension(installation.appPath), reference);
}

std::optional<QString> enclosingXcodeApplicationPath(const QString &path)
{
    if (hasApplicationExtension(path))
        return path;
    // Example: "/Applications/Xcode.app/Contents/Developer" splits into "", "Applications",
    // "Xcode.app", "Contents" and "Developer". Dropping the last two and rejoining gives
    // "/Applications/Xcode.app", which must still end in ".app". The component checks are
    // case-sensitive.
    QStringList components = path.split(QLatin1Char('/'));
    if (components.size() < 3 || components.last() != QLatin1String("Developer")
        || components.at(components.size() - 2) != QLatin1String("Contents"))
        return std::nullopt;
    components.resize(components.size() - 2);
    const QString application = components.join(QLatin1Char('/'));
    if (!hasApplicationExtension(application))
        return std::nullopt;
    return application;
}

std::expected<XcodeInstallation, ServiceError> defaultXcode(
        const QList<XcodeInstallation> &installations)
{
    // The first installation flagged current wins, even when several are listed.
    for (const XcodeInstallation &installation : installations) {
        if (installation.isCurrent)
            return installation;
    }
    // With none flagged, a single installation is unambiguous. An empty list also reaches the
    // ambiguous refusal, which then has no suggestions.
    if (installations.size() == 1)
        return installations.first();
    return std::unexpected(
            ServiceError{QStringLiteral("ambiguous_selection"),
                         QStringLiteral("Quillstem could not choose an Xcode installation."),
                         allXcodeSuggestions(installations)});
}

// Parameters are taken by value so they stay valid across each co_await suspension, whatever
// happens to the caller's objects.
QCoro::Task<std::expected<XcodeInstallation, ServiceError>> resolveXcode(
        std::optional<QString> reference,
        QList<XcodeInstallation> installations,
        XcodeDiscoveryService discovery,
        std::stop_token stopToken)
{
    const std::optional<QString> trimmed = trimmedReference(reference);
    if (!trimmed)
        co_return defaultXcode(installations);
    const QString path = standardizedReferencePath(*trimmed);
    QList<XcodeInstallation> matches;
    for (const XcodeInstallation &installation : installations) {
        if (matchesXcodeReference(installation, *trimmed, path))
            matches.append(installation);
    }
    // Only a single listed match returns here. Both zero and several matches go on to inspection
    // when the path names a bundle.
    if (matches.size() == 1)
        co_return matches.first();
    // An application that discovery did not find (outside the application folders, say) is
    // still an Xcode when its own xcodebuild answers.
    if (const std::optional<QString> application = enclosingXcodeApplicationPath(path)) {
        // The current developer directory is fetched first and handed to the inspection of the
        // bundle at that file URL. A failed or stopped inspection yields nothing, so control falls
        // to the refusal below.
        const std::optional<QString> currentDeveloperDirectory
                = co_await discovery.currentDeveloperDirectory(stopToken);
        const std::optional<XcodeInstallation> inspected = co_await discovery.installation(
                QUrl::fromLocalFile(*application), currentDeveloperDirectory, stopToken);
        if (inspected)
            co_return *inspected;
    }
    co_return xcodeFailure(*trimmed, matches, installations);
}

std::expected<QString, ServiceError> resolveScheme(const std::optional<QString> &reference,
                                                   const QStringList &schemes,
                                                   const QString &containerPath)
{
    // With a reference, only exactly one match succeeds. No match and several matches both refuse
    // as scheme_not_found, suggesting every scheme.
    if (const std::optional<QString> trimmed = trimmedReference(reference)) {
        QStringList matches;
        for (const QString &scheme : schemes) {
            if (namesEqual(scheme, *trimmed))
                matches.append(scheme);
        }
        if (matches.size() == 1)
            return matches.first();
        return std::unexpected(ServiceError{QStringLiteral("scheme_not_found"),
                                            QStringLiteral("No scheme matches ") + quoted(*trimmed)
                                                    + QLatin1Char('.'),
                                            schemes});
    }
    if (schemes.size() == 1)
        return schemes.first();
    // With several schemes and no reference, the container's file name without its extension
    // breaks the tie: "/work/Shop.xcworkspace" picks a scheme named "shop" in any letter case. An
    // empty scheme list ends in the ambiguous refusal with nothing suggested.
    const QString containerName = fileNameWithoutExtension(containerPath);
    QStringList named;
    for (const QString &scheme : schemes) {
        if (namesEqual(scheme, containerName))
            named.append(scheme);
    }
    if (named.size() == 1)
        return named.first();
    return std::unexpected(ServiceError{QStringLiteral("ambiguous_selection"),
                                        QStringLiteral("Quillstem could not choose a scheme."),
                                        schemes});
}

std::expected<RunDestination, ServiceError> resolveDestination(
        const std::optional<QString> &reference, const QList<RunDestination> &destinations)
{
    const std::optional<QString> trimmed = trimmedReference(reference);
    if (!trimmed) {
        if (destinations.size() == 1)
            return destinations.first();
        return std::unexpected(
                ServiceError{QStringLiteral("ambiguous_selection"),
                             QStringLiteral("Quillstem could not choose a destination."),
                             allDestinationSuggestions(destinations)});
    }
    QList<RunDestination> matches;
    for (const RunDestination &destination : destinations) {
        // All three tests run on every destination, so a reference equal to one destination's
        // identifier and to another's name matches both.
        if (identifiersEqual(destination.id(), *trimmed)
            || identifiersEqual(destination.identifier, *trimmed)
            || namesEqual(destination.name, *trimmed))
            matches.append(destination);
    }
    if (matches.size() == 1)
        return matches.first();
    if (matches.isEmpty())
        return std::unexpected(ServiceError{QStringLiteral("destination_not_found"),
                                            QStringLiteral("No runnable destination matches ")
                                                    + quoted(*trimmed) + QLatin1Char('.'),
                                            allDestinationSuggestions(destinations)});
    // These suggestions show identifier and platform, the parts that tell same-named destinations
    // apart.
    QStringList suggestions;
    for (const RunDestination &match : matches)
        suggestions.append(match.identifier + QStringLiteral(" [") + match.platform
                           + QLatin1Char(']'));
    return std::unexpected(ServiceError{QStringLiteral("ambiguous_selection"),
                                        QStringLiteral("More than one destination is named ")
                                                + quoted(*trimmed)
                                                + QStringLiteral(". Use its identifier."),
                                        suggestions});
}

std::expected<QString, ServiceError> resolveBuildConfiguration(
        const std::optional<QString> &reference, const QStringList &buildConfigurations)
{
    const QString debug = QStringLiteral("Debug");
    const std::optional<QString> trimmed = trimmedReference(reference);
    if (!trimmed) {
        // contains compares case-sensitively, so a list holding "debug" but not "Debug" yields its
        // first entry instead. An empty list still answers "Debug".
        if (buildConfigurations.isEmpty() || buildConfigurations.contains(debug))
            return debug;
        return buildConfigurations.first();
    }
    // The first listed name that matches ignoring case wins, so duplicates are never ambiguous
    // here.
    for (const QString &name : buildConfigurations) {
        if (namesEqual(name, *trimmed))
            return name;
    }
    return std::unexpected(ServiceError{QStringLiteral("build_configuration_not_found"),
                                        QStringLiteral("No build configuration matches ")
                                                + quoted(*trimmed) + QLatin1Char('.'),
                                        buildConfigurations});
}

QString xcodeSuggestion(const XcodeInstallation &installation)
{
    return installation.displayName() + QStringLiteral(": ") + installation.appPath;
}

QString destinationSuggestion(const RunDestination &destination)
{
    // Only the name is escaped, and the identifier and platform are appended as they are.
    return ControlCharacters::escaped(destination.name) + QStringLiteral(": ")
            + destination.identifier + QStringLiteral(" [") + destination.platform
            + QLatin1Char(']');
}

} // namespace SelectionResolvers
