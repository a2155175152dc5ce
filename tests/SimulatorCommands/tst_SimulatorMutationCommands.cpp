/*
 * Tests the create and clone simulator commands on the handler against HandlerFixture's simulator
 * double. The tests cover the argument checks made before any listing, how runtime, device type
 * and clone source are resolved, the mutation string the double receives, and the result returned.
 * listedEntry runs a listing to completion so a result can be compared with its catalog entry.
 * availableSimulators holds the suggestions expected when a clone source is missing or unknown.
 * Refused requests must leave no mutation and no mutation record behind.
 */
#include "HandlerFixture.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace SampleSimulators;

namespace {

std::optional<QuillstemCommandSimulator> listedEntry(HandlerFixture &fixture, const QString &udid)
{
    // runTask drives the coroutine to completion. nullopt follows when it gives no value, the
    // listing failed, or no catalog came back.
    const auto listing = QuillstemTest::runTask(fixture.handler->listSimulators(
            HandlerFixture::request(QuillstemCommandName::listSimulators)));
    if (!listing || !*listing || !(*listing)->simulatorCatalog)
        return std::nullopt;
    for (const QuillstemCommandSimulator &simulator : (*listing)->simulatorCatalog->devices) {
        if (simulator.udid == udid)
            return simulator;
    }
    return std::nullopt;
}

// Each available simulator is suggested as "name: UDID". Old iPhone is absent because it is
// unavailable.
const QStringList availableSimulators{u"Stranded: "_s + strandedUDID,
                                      u"iPhone 15: "_s + fifteenUDID,
                                      u"iPhone 16 Pro: "_s + proUDID};

} // namespace

// Creating and cloning one simulator: the checks before simctl, what it is given, and the
// record of the new simulator.
class SimulatorMutationCommandsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requestsRefusedBeforeAnyListing_data()
    {
        QTest::addColumn<QuillstemCommandName>("command");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<QString>>("runtime");
        QTest::addColumn<std::optional<QString>>("deviceType");
        QTest::addColumn<std::optional<QString>>("source");
        QTest::addColumn<QString>("message");

        const auto none = std::optional<QString>();
        const auto create = QuillstemCommandName::createSimulator;
        const auto clone = QuillstemCommandName::cloneSimulator;
        // For create, a clone source is refused even when empty, and this check comes before the
        // missing-name check.
        QTest::newRow("create: an empty clone source, before the missing name")
                << create << none << none << none << std::optional(QString())
                << u"simulator create does not accept a clone source."_s;
        QTest::newRow("create: no name") << create << none << none << none << none
                                         << u"simulator create requires a nonempty name."_s;
        QTest::newRow("create: a name of white space and line breaks")
                << create << std::optional(u" \n\t"_s) << none << none << none
                << u"simulator create requires a nonempty name."_s;
        // Clone refuses any runtime or device type reference, even an empty one or one sent with a
        // valid source.
        QTest::newRow("clone: an empty runtime reference")
                << clone << std::optional(u"Copy"_s) << std::optional(QString()) << none << none
                << u"simulator clone preserves the source runtime and device type."_s;
        QTest::newRow("clone: a device type reference")
                << clone << std::optional(u"Copy"_s) << none << std::optional(u"iPhone 16"_s)
                << std::optional(proUDID)
                << u"simulator clone preserves the source runtime and device type."_s;
        QTest::newRow("clone: a blank name")
                << clone << std::optional(u"  "_s) << none << none << std::optional(proUDID)
                << u"simulator clone requires a nonempty name."_s;
        const QString controls
                = u"A simulator name cannot contain line breaks or other control characters."_s;
        const QString tooLong = u"A simulator name cannot be longer than 256 characters."_s;
        // Names may not contain control characters, and 256 characters is the limit, so 257 is
        // refused.
        QTest::newRow("create: a name with a line break inside")
                << create << std::optional(u"Agent\niPhone"_s) << none << none << none << controls;
        QTest::newRow("create: 257 characters")
                << create << std::optional(QString(257, u'x')) << none << none << none << tooLong;
        // ESC and BEL count as control characters, so a terminal title sequence is refused.
        QTest::newRow("clone: a terminal escape in the name")
                << clone << std::optional(u"\x1b]0;title\a"_s) << none << none
                << std::optional(proUDID) << controls;
        QTest::newRow("clone: 257 characters") << clone << std::optional(QString(257, u'x')) << none
                                               << none << std::optional(proUDID) << tooLong;
    }

    void requestsRefusedBeforeAnyListing()
    {
        QFETCH(QuillstemCommandName, command);
        QFETCH(std::optional<QString>, name);
        QFETCH(std::optional<QString>, runtime);
        QFETCH(std::optional<QString>, deviceType);
        QFETCH(std::optional<QString>, source);
        QFETCH(QString, message);

        HandlerFixture fixture;
        fixture.save(configuration(u"Phone"_s, proUDID));
        QuillstemCommandRequest request = HandlerFixture::request(command, name);
        request.simulatorRuntimeReference = runtime;
        request.simulatorDeviceTypeReference = deviceType;
        request.simulatorSourceIdentifier = source;
        QS_AWAIT(response, fixture.handler->handle(request));
        QVERIFY_EXPECTED(response);
        // These refusals come back as a response with ok false rather than as an error from
        // handle. They carry no suggestions and no replay flag.
        QVERIFY(!response->ok);
        QCOMPARE(response->requestID, request.id);
        QCOMPARE(*response->error,
                 (QuillstemCommandFailure{u"invalid_arguments"_s, message, {}, std::nullopt}));
        QCOMPARE(fixture.simulators->listingCount, 0);
        QVERIFY(fixture.simulators->mutations.isEmpty());
        // No listing, no simctl call and no mutation record may follow a refused request.
        QVERIFY(!fixture.handler->mutationRecords().hasRecord(request.id));
    }

    void createsWhatTheRequestNames()
    {
        HandlerFixture fixture;
        fixture.save(configuration(u"Phone"_s, proUDID));
        QuillstemCommandRequest request = HandlerFixture::request(
                QuillstemCommandName::createSimulator, u"  Ada's iPhone \n"_s);
        request.simulatorRuntimeReference = u"ios 17.5"_s;
        request.simulatorDeviceTypeReference = u"iPhone 15"_s;
        // The name is trimmed to "Ada's iPhone". "ios 17.5" resolves to the ios175 identifier,
        // shown as "iOS 17.5". The double records "create <name> <device type> <runtime>".
        QS_AWAIT(response, fixture.handler->createSimulator(request));

        QCOMPARE(fixture.simulators->mutations,
                 QStringList{u"create Ada's iPhone %1 %2"_s.arg(iPhone15, ios175)});
        QCOMPARE(fixture.simulators->mutationInstallations, QList<XcodeInstallation>{xcode()});
        QVERIFY(response.ok);
        QVERIFY(response.simulatorResult);
        const QuillstemCommandSimulatorResult &result = *response.simulatorResult;
        const QString udid = result.simulator.udid;
        QCOMPARE(response.message, u"Created persistent simulator Ada's iPhone (%1)."_s.arg(udid));
        QCOMPARE(result.mutation, QuillstemCommandSimulatorMutation::create);
        QCOMPARE(result.xcode, QuillstemCommandXcode::from(xcode()));
        QVERIFY(!result.sourceUDID);
        QVERIFY(result.isPersistent);
        QVERIFY(result.catalogRefreshed);
        QVERIFY(!result.idempotentReplay);
        // An absent source UDID is left out of the JSON entirely.
        QVERIFY(!result.toJson().contains(u"sourceUDID"_s));
        QCOMPARE(std::optional(result.simulator), listedEntry(fixture, udid));
        QCOMPARE(result.simulator.name, u"Ada's iPhone"_s);
        QCOMPARE(result.simulator.runtimeName, u"iOS 17.5"_s);
    }

    void createsLikeTheConfiguredSimulator()
    {
        HandlerFixture fixture;
        // The configured UDID is stored in lower case yet still matches. With no references in the
        // request, its device type and runtime, iPhone 16 Pro on iOS 18.4, are used.
        fixture.save(configuration(u"Phone"_s, proUDID.toLower()));
        QS_AWAIT(response,
                 fixture.handler->createSimulator(
                         HandlerFixture::request(QuillstemCommandName::createSimulator, u"B"_s)));
        QVERIFY(response.ok);
        QCOMPARE(fixture.simulators->mutations,
                 QStringList{u"create B %1 %2"_s.arg(iPhone16Pro, ios184)});
    }

    void resolutionFailuresPassThrough()
    {
        HandlerFixture fixture;
        fixture.save(configuration(u"Phone"_s, proUDID));
        QuillstemCommandRequest request
                = HandlerFixture::request(QuillstemCommandName::createSimulator, u"B"_s);
        // iOS 16.0 is listed but unavailable, so the one listing ends the command before any
        // mutation.
        request.simulatorRuntimeReference = u"iOS 16.0"_s;
        QS_AWAIT(response, fixture.handler->createSimulator(request));
        QCOMPARE(*response.error,
                 (QuillstemCommandFailure{u"simulator_runtime_unavailable"_s,
                                          u"iOS 16.0 is installed but unavailable."_s,
                                          {},
                                          std::nullopt}));
        QCOMPARE(fixture.simulators->listingCount, 1);
        QVERIFY(fixture.simulators->mutations.isEmpty());
    }

    // simctl made the simulator; what a listing afterwards cannot say, the command still knows.
    void newSimulatorNotSeenAfterwards_data()
    {
        QTest::addColumn<bool>("listingFails");
        QTest::addColumn<bool>("cloning");
        QTest::newRow("create, the listing fails") << true << false;
        QTest::newRow("create, the listing lacks it") << false << false;
        QTest::newRow("clone, the listing fails") << true << true;
    }

    void newSimulatorNotSeenAfterwards()
    {
        QFETCH(bool, listingFails);
        QFETCH(bool, cloning);
        HandlerFixture fixture;
        fixture.save(configuration(u"Phone"_s, proUDID));
        // simctl reports the new simulator as "not-a-udid". The listing afterwards either fails or
        // omits it, so catalogRefreshed is false.
        fixture.simulators->listingFailsAfterMutation = listingFails;
        fixture.simulators->listsNewSimulators = false;
        fixture.simulators->nextIdentifier = u"not-a-udid"_s;
        const QuillstemCommandRequest request
                = HandlerFixture::request(cloning ? QuillstemCommandName::cloneSimulator
                                                  : QuillstemCommandName::createSimulator,
                                          u" Fresh "_s);
        QS_AWAIT(response, fixture.handler->handle(request));
        QVERIFY_EXPECTED(response);
        QVERIFY(response->ok);
        QCOMPARE(response->message,
                 (cloning ? u"Cloned persistent simulator Fresh (not-a-udid)."_s
                          : u"Created persistent simulator Fresh (not-a-udid)."_s));
        const QuillstemCommandSimulatorResult &result = *response->simulatorResult;
        QVERIFY(!result.catalogRefreshed);
        // The result is put together from the trimmed name, the returned identifier, and the
        // configured simulator's runtime and device type. State, availability and data path size
        // stay unknown and are left out of the JSON.
        QCOMPARE(result.simulator,
                 (QuillstemCommandSimulator{u"not-a-udid"_s,
                                            u"Fresh"_s,
                                            std::nullopt,
                                            ios184,
                                            u"iOS 18.4"_s,
                                            iPhone16Pro,
                                            u"iPhone 16 Pro"_s,
                                            u"iPhone"_s,
                                            std::nullopt,
                                            std::nullopt}));
        const QJsonObject json = result.simulator.toJson();
        QVERIFY(!json.contains(u"state"_s));
        QVERIFY(!json.contains(u"isAvailable"_s));
        QVERIFY(!json.contains(u"dataPathSize"_s));
    }

    void clonesTheListedSource()
    {
        HandlerFixture fixture;
        fixture.save(configuration(u"Phone"_s, fifteenUDID));
        QuillstemCommandRequest request
                = HandlerFixture::request(QuillstemCommandName::cloneSimulator, u"Copy\n"_s);
        // The leading space and lower case are dropped, so simctl receives the listed upper-case
        // UDID and the trimmed name "Copy".
        request.simulatorSourceIdentifier = u" "_s + proUDID.toLower();
        QS_AWAIT(response, fixture.handler->cloneSimulator(request));
        QVERIFY(response.ok);
        QCOMPARE(fixture.simulators->mutations, QStringList{u"clone %1 Copy"_s.arg(proUDID)});
        const QuillstemCommandSimulatorResult &result = *response.simulatorResult;
        QCOMPARE(result.mutation, QuillstemCommandSimulatorMutation::clone);
        QCOMPARE(result.sourceUDID, std::optional(proUDID));
        QVERIFY(result.catalogRefreshed);
        QCOMPARE(std::optional(result.simulator), listedEntry(fixture, result.simulator.udid));
        // The clone keeps the source's iPhone 16 Pro device type, not that of the configured
        // iPhone 15.
        QCOMPARE(result.simulator.deviceTypeIdentifier, std::optional(iPhone16Pro));
        QCOMPARE(response.message,
                 u"Cloned persistent simulator Copy (%1)."_s.arg(result.simulator.udid));
    }

    void clonesTheConfiguredSimulatorWithoutASource()
    {
        HandlerFixture fixture;
        fixture.save(configuration(u"Phone"_s, fifteenUDID));
        QS_AWAIT(response,
                 fixture.handler->cloneSimulator(
                         HandlerFixture::request(QuillstemCommandName::cloneSimulator, u"C"_s)));
        QVERIFY(response.ok);
        // With no source given, the configured simulator is cloned.
        QCOMPARE(fixture.simulators->mutations, QStringList{u"clone %1 C"_s.arg(fifteenUDID)});
    }

    void cloneSourceFailures_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<std::optional<QString>>("source");
        QTest::addColumn<QuillstemCommandFailure>("failure");

        const QuillstemCommandFailure required{
                u"simulator_source_required"_s,
                u"Simulator clone requires --source <exact-udid> or a simulator configuration."_s,
                availableSimulators,
                std::nullopt};
        const QuillstemCommandFailure unavailable{
                u"simulator_unavailable"_s,
                u"Old iPhone (%1) is not available for cloning."_s.arg(oldUDID),
                {},
                std::nullopt};
        const QString unknown = u"e0e0e0e0-1111-4222-8333-a4a4a4a4a4a4"_s;
        // A source that is not a UUID is treated as no source, so the failure is "source required"
        // rather than "not found".
        QTest::newRow("a source that is not a UUID")
                << proUDID << u"iOS Simulator"_s << std::optional(u"iPhone 16 Pro"_s) << required;
        QTest::newRow("no source, configuration on a device")
                << proUDID << u"iOS"_s << std::optional<QString>() << required;
        // A configuration on a device or on the Mac supplies no simulator, and a blank source
        // counts as none.
        QTest::newRow("no source, configuration on the Mac")
                << u"00008103-000A"_s << u"macOS"_s << std::optional(u"  "_s) << required;
        QTest::newRow("no source, configuration's simulator unavailable")
                << oldUDID << u"iOS Simulator"_s << std::optional<QString>() << unavailable;
        QTest::newRow("a listed source that is unavailable")
                << proUDID << u"iOS Simulator"_s << std::optional(oldUDID.toLower()) << unavailable;
        // The unknown UDID is sent in lower case, and the message shows it in upper case.
        QTest::newRow("a source not listed, in lower case")
                << proUDID << u"iOS Simulator"_s << std::optional(unknown)
                << QuillstemCommandFailure{
                           u"simulator_not_found"_s,
                           u"No simulator in Xcode 16.4 has UDID %1."_s.arg(unknown.toUpper()),
                           availableSimulators,
                           std::nullopt};
    }

    void cloneSourceFailures()
    {
        QFETCH(QString, destination);
        QFETCH(QString, platform);
        QFETCH(std::optional<QString>, source);
        QFETCH(QuillstemCommandFailure, failure);

        HandlerFixture fixture;
        fixture.save(configuration(u"Phone"_s, destination, platform));
        QuillstemCommandRequest request
                = HandlerFixture::request(QuillstemCommandName::cloneSimulator, u"Copy"_s);
        request.simulatorSourceIdentifier = source;
        // Each of these failures leaves no mutation and no mutation record for the request.
        QS_AWAIT(response, fixture.handler->cloneSimulator(request));
        QVERIFY(!response.ok);
        QCOMPARE(*response.error, failure);
        QVERIFY(fixture.simulators->mutations.isEmpty());
        QVERIFY(!fixture.handler->mutationRecords().hasRecord(request.id));
    }
};

QS_REGISTER_TEST(SimulatorMutationCommandsTest);
#include "tst_SimulatorMutationCommands.moc"
