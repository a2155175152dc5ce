/*
 * Runs the asynchronous toolchain queries as QCoro coroutines and writes their answers into the
 * ConfigurationToolchainChoices that owns it. Two stop sources divide the work. m_loadStop covers
 * the single scheme or destination load, and replaceLoad cancels and renews it whenever a new load
 * begins. m_inspectionStop covers installation discovery and the inspection of chosen
 * applications, which can overlap and are counted in m_inspections. Each coroutine tests its
 * Choices handle after every await and returns when the test fails. The load coroutines also check
 * their stop token and compare the choices they started from with the ones standing, dropping any
 * answer that no longer matches. Loading shows while a load is querying or an inspection is
 * counted.
 */
#include "ViewModels/Configuration/ConfigurationToolchainLoads.h"

#include "Models/StandardOrder.h"
#include "ViewModels/Configuration/ConfigurationToolchainChoices.h"
#include "ViewModels/Configuration/DestinationReconciliation.h"

#include <algorithm>

namespace {

bool lists(const QList<XcodeInstallation> &xcodes, const QString &id)
{
    // True when any entry carries the id.
    return std::ranges::any_of(xcodes,
                               [&](const XcodeInstallation &xcode) { return xcode.id() == id; });
}

} // namespace

ConfigurationToolchainLoads::ConfigurationToolchainLoads(ConfigurationEditorServices services,
                                                         ConfigurationToolchainChoices *choices)
    : m_services(std::move(services))
    , m_choices(choices)
{ }

ConfigurationToolchainLoads::~ConfigurationToolchainLoads()
{
    stopAll();
}

void ConfigurationToolchainLoads::stopAll()
{
    // This only requests a stop and does not wait. Running coroutines notice at their next check.
    m_loadStop.request_stop();
    m_inspectionStop.request_stop();
}

std::stop_token ConfigurationToolchainLoads::replaceLoad()
{
    // The old token is stopped before a fresh source replaces it, so the running load sees
    // stop_requested while the new load gets an unstopped token. m_isQuerying is reset because no
    // query belongs to the new source yet.
    m_loadStop.request_stop();
    m_loadStop = std::stop_source();
    m_isQuerying = false;
    return m_loadStop.get_token();
}

void ConfigurationToolchainLoads::stopLoad()
{
    replaceLoad();
}

void ConfigurationToolchainLoads::abandonLoad()
{
    // Loading is settled again only when a query was running; otherwise whatever the inspections
    // show is left alone.
    const bool wasQuerying = m_isQuerying;
    replaceLoad();
    if (wasQuerying)
        settleLoading();
}

void ConfigurationToolchainLoads::settleLoading()
{
    // For example, with no query running and one inspection counted, loading stays true.
    m_choices->setLoading(m_isQuerying || m_inspections > 0);
}

void ConfigurationToolchainLoads::finishLoad(const ConfigurationEditorError &error)
{
    // A cancelled load leaves the flags and the message alone, because the load that replaced it
    // now owns them.
    if (error.isCancellation())
        return;
    m_isQuerying = false;
    Q_EMIT m_choices->messageReported(error.description());
    // Loading turns false outright, even while inspections are still counted.
    m_choices->setLoading(false);
}

void ConfigurationToolchainLoads::finishLoad()
{
    m_isQuerying = false;
    m_choices->setLoading(false);
}

void ConfigurationToolchainLoads::discoverInstallations()
{
    // Discovery runs under the inspection token, so replacing a load does not cancel it.
    runDiscovery(Choices(m_choices), this, m_inspectionStop.get_token());
}

QCoro::Task<> ConfigurationToolchainLoads::runDiscovery(Choices choices,
                                                        ConfigurationToolchainLoads *loads,
                                                        std::stop_token stopToken)
{
    if (!choices)
        co_return;
    // Counted before the await and uncounted after it, so a settleLoading call in between keeps
    // loading shown.
    ++loads->m_inspections;
    choices->setLoading(true);
    QCoro::Task<QList<XcodeInstallation>> discovery
            = loads->m_services.discoverInstallations(stopToken);
    QList<XcodeInstallation> discovered = co_await std::move(discovery);
    if (!choices)
        co_return;
    --loads->m_inspections;

    // An installation the user chose or a loaded configuration brought while
    // discovery ran stays, after the discovered ones.
    for (const XcodeInstallation &known : choices->xcodes()) {
        // For example, discovered A and B with known B and C gives A, B, C.
        if (!lists(discovered, known.id()))
            discovered << known;
    }
    choices->setXcodes(discovered);
    loads->settleLoading();
    // Sent after the list is set, so receivers see the merged list.
    Q_EMIT choices->installationsDiscovered();
}

void ConfigurationToolchainLoads::inspectXcode(QUrl application)
{
    // The running scheme or destination load is cancelled, because the inspected installation
    // starts its own reload once it answers.
    m_choices->setLoading(true);
    Q_EMIT m_choices->messageReported(std::nullopt);
    replaceLoad();
    runInspection(Choices(m_choices), this, std::move(application), m_inspectionStop.get_token());
}

QCoro::Task<> ConfigurationToolchainLoads::runInspection(Choices choices,
                                                         ConfigurationToolchainLoads *loads,
                                                         QUrl application,
                                                         std::stop_token stopToken)
{
    if (!choices)
        co_return;
    ++loads->m_inspections;
    QCoro::Task<std::optional<QString>> current
            = loads->m_services.currentDeveloperDirectory(stopToken);
    // The current developer directory is fetched first and passed on to the inspection of the
    // application.
    std::optional<QString> currentDeveloperDirectory = co_await std::move(current);
    if (!choices)
        co_return;
    QCoro::Task<std::optional<XcodeInstallation>> inspection
            = loads->m_services.installation(application, currentDeveloperDirectory, stopToken);
    const std::optional<XcodeInstallation> installation = co_await std::move(inspection);
    if (!choices)
        co_return;
    --loads->m_inspections;
    // Once the inspection has answered its result applies, even when a newer load
    // started meanwhile: the user chose this installation after everything that
    // was running then.
    if (!installation) {
        // settleLoading keeps loading on while another inspection or a query is still running.
        loads->settleLoading();
        Q_EMIT choices->messageReported(
                QStringLiteral("That application does not contain a complete Xcode developer "
                               "directory."));
        co_return;
    }
    if (!lists(choices->xcodes(), installation->id())) {
        QList<XcodeInstallation> xcodes = choices->xcodes();
        xcodes << *installation;
        // The comparator's arguments are swapped, so the list is in descending StandardOrder of
        // display name. stable_sort keeps entries with equal names in their previous order.
        std::stable_sort(xcodes.begin(),
                         xcodes.end(),
                         [](const XcodeInstallation &a, const XcodeInstallation &b) {
                             return StandardOrder::lessThan(b.displayName(), a.displayName());
                         });
        choices->setXcodes(std::move(xcodes));
    }
    // Selected even when it was already listed. Loading is then cleared and the schemes reload for
    // this installation.
    choices->setSelectedXcodeID(installation->id());
    choices->setLoading(false);
    loads->reloadSchemes();
}

void ConfigurationToolchainLoads::reloadSchemes()
{
    // Replaces any running load before checking the choices. Without an installation or a
    // container it stops there with loading off.
    const std::stop_token stopToken = replaceLoad();
    const std::optional<XcodeInstallation> xcode = m_choices->selectedXcode();
    const std::optional<ProjectContainer> container = m_choices->selectedContainer();
    if (!xcode || !container) {
        m_choices->setLoading(false);
        return;
    }
    // Marks the query as running, so that settleLoading and abandonLoad take it into account.
    m_isQuerying = true;
    runSchemes(Choices(m_choices),
               this,
               *xcode,
               *container,
               m_choices->selectedScheme(),
               m_choices->selectedBuildConfiguration(),
               stopToken);
}

void ConfigurationToolchainLoads::reloadDestinations()
{
    // Read before replaceLoad resets it, so loading is settled again only when this call cancelled
    // a running query.
    const bool wasQuerying = m_isQuerying;
    const std::stop_token stopToken = replaceLoad();
    const std::optional<XcodeInstallation> xcode = m_choices->selectedXcode();
    const std::optional<ProjectContainer> container = m_choices->selectedContainer();
    if (!xcode || !container || m_choices->selectedScheme().isEmpty()) {
        if (wasQuerying)
            settleLoading();
        return;
    }
    m_isQuerying = true;
    runDestinations(
            Choices(m_choices), this, *xcode, *container, m_choices->selectedScheme(), stopToken);
}

QCoro::Task<> ConfigurationToolchainLoads::runSchemes(Choices choices,
                                                      ConfigurationToolchainLoads *loads,
                                                      XcodeInstallation xcode,
                                                      ProjectContainer container,
                                                      QString previousScheme,
                                                      QString previousBuildConfiguration,
                                                      std::stop_token stopToken)
{
    if (!choices)
        co_return;
    choices->setLoading(true);
    Q_EMIT choices->messageReported(std::nullopt);
    QCoro::Task<std::expected<SchemeList, XcodeProjectError>> query
            = loads->m_services.listSchemes(xcode, container.path, container.kind, stopToken);
    const std::expected<SchemeList, XcodeProjectError> listed = co_await std::move(query);
    // A stop request means a newer load has replaced this one, so the answer is dropped without
    // touching the flags or the message.
    if (!choices || stopToken.stop_requested())
        co_return;
    if (!listed) {
        loads->finishLoad(ConfigurationEditorError::projectQuery(listed.error()));
        co_return;
    }
    // Drops the answer when the installation or the container standing now differs from the one
    // the query was made for.
    if (choices->selectedXcodeID() != xcode.id()
        || choices->selectedContainerID() != container.path)
        co_return;

    choices->setSchemes(listed->schemes);
    choices->setBuildConfigurations(listed->buildConfigurations);
    const QStringList &schemes = listed->schemes;
    // The previous scheme is kept if it is still listed. Otherwise the first scheme is chosen, or
    // an empty name when none is listed, since value(0) on an empty list is an empty string.
    choices->setSelectedScheme(schemes.contains(previousScheme) ? previousScheme
                                                                : schemes.value(0));
    const QStringList &configurations = listed->buildConfigurations;
    const QString debug = ConfigurationToolchainChoices::debugConfiguration();
    // The previous build configuration wins if it is listed; otherwise Debug when it is listed or
    // the list is empty; otherwise the first entry. For example, Release and Staging with Beta
    // previously chosen gives Release.
    if (configurations.contains(previousBuildConfiguration))
        choices->setSelectedBuildConfiguration(previousBuildConfiguration);
    else if (configurations.contains(debug) || configurations.isEmpty())
        choices->setSelectedBuildConfiguration(debug);
    else
        choices->setSelectedBuildConfiguration(configurations.first());

    // A project with no schemes ends the load with the noSchemes error.
    if (choices->selectedScheme().isEmpty()) {
        loads->finishLoad(ConfigurationEditorError::noSchemes());
        co_return;
    }
    // The destinations are fetched within the same load and under the same token, so one
    // replaceLoad cancels both stages.
    QCoro::Task<> finishing = finishWithDestinations(
            choices, loads, xcode, container, choices->selectedScheme(), stopToken);
    co_await std::move(finishing);
}

QCoro::Task<> ConfigurationToolchainLoads::runDestinations(Choices choices,
                                                           ConfigurationToolchainLoads *loads,
                                                           XcodeInstallation xcode,
                                                           ProjectContainer container,
                                                           QString scheme,
                                                           std::stop_token stopToken)
{
    if (!choices)
        co_return;
    // The same opening steps as runSchemes, for when the scheme is already known.
    choices->setLoading(true);
    Q_EMIT choices->messageReported(std::nullopt);
    QCoro::Task<> finishing = finishWithDestinations(
            choices, loads, std::move(xcode), std::move(container), std::move(scheme), stopToken);
    co_await std::move(finishing);
}

QCoro::Task<> ConfigurationToolchainLoads::finishWithDestinations(
        Choices choices,
        ConfigurationToolchainLoads *loads,
        XcodeInstallation xcode,
        ProjectContainer container,
        QString scheme,
        std::stop_token stopToken)
{
    QCoro::Task<std::expected<void, ConfigurationEditorError>> destinations = fetchDestinations(
            choices, loads, std::move(xcode), std::move(container), std::move(scheme), stopToken);
    const std::expected<void, ConfigurationEditorError> fetched = co_await std::move(destinations);
    if (!choices)
        co_return;
    // A cancellation error coming from fetchDestinations is ignored by finishLoad.
    if (!fetched)
        loads->finishLoad(fetched.error());
    else
        loads->finishLoad();
}

QCoro::Task<std::expected<void, ConfigurationEditorError>>
ConfigurationToolchainLoads::fetchDestinations(Choices choices,
                                               ConfigurationToolchainLoads *loads,
                                               XcodeInstallation xcode,
                                               ProjectContainer container,
                                               QString scheme,
                                               std::stop_token stopToken)
{
    // Captured before the await, so reconciliation matches the destination that was chosen when
    // the query started.
    const std::optional<RunDestination> previous = choices->selectedDestination();
    QCoro::Task<std::expected<QList<RunDestination>, XcodeProjectError>> query
            = loads->m_services.destinations(
                    xcode, container.path, container.kind, scheme, stopToken);
    const std::expected<QList<RunDestination>, XcodeProjectError> listed
            = co_await std::move(query);
    if (!choices || stopToken.stop_requested())
        co_return std::unexpected(ConfigurationEditorError::cancelled());
    if (!listed)
        co_return std::unexpected(ConfigurationEditorError::projectQuery(listed.error()));
    // A stale answer reports success without writing anything, so the load still ends with loading
    // off.
    if (choices->selectedXcodeID() != xcode.id() || choices->selectedContainerID() != container.path
        || choices->selectedScheme() != scheme)
        co_return {};

    // The listed destinations are ordered and then reconciled with the previous choice, and the
    // result decides both the list and the selection.
    ReconciledDestinations reconciled
            = reconcileDestinations(orderedDestinations(*listed), previous);
    choices->setDestinations(std::move(reconciled.destinations));
    choices->setSelectedDestinationID(std::move(reconciled.selectedDestinationID));
    choices->setInheritedLaunchSettings(
            loads->m_services.launchSettings(container.path, container.kind, scheme));
    // An empty answer is an error only when no destination was chosen before. With a previous
    // choice, the reconciled result stands without a message.
    if (listed->isEmpty() && !previous)
        co_return std::unexpected(ConfigurationEditorError::noRunnableDestination());
    co_return {};
}
