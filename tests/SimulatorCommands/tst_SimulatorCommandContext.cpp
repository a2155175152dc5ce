/*
 * Tests how the simulator command handler chooses the Xcode installation and saved configuration a
 * command works on, and how "listSimulators" answers, fails and repairs stored destinations. Each
 * test builds a HandlerFixture, saves configurations into its store, builds a request with
 * HandlerFixture::request, and awaits a handler coroutine through QS_AWAIT. The table-driven test
 * checks the outcome of every pairing of configuration and Xcode references. The discovery test
 * swaps in a handler whose XcodeDiscoveryService reads a StandinRoot, so installations come from
 * files on disk. It arms a ProcessGuard first and verifies it last, so any child process left
 * running fails that test.
 */
#include "HandlerFixture.h"
#include "support/CoroutineTest.h"
#include "support/ProcessGuard.h"
#include "support/StandinRoot.h"
#include "support/TestMain.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace SampleSimulators;

// Which installation and configuration a simulator command works on, and "listSimulators".
class SimulatorCommandContextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void contextWithoutDiscovery_data()
    {
        // A row whose appPath is empty expects failure, and its failure column gives the expected
        // code and message. Otherwise appPath and configurationName describe the context that
        // should be returned.
        QTest::addColumn<bool>("saves");
        QTest::addColumn<std::optional<QString>>("configurationReference");
        QTest::addColumn<std::optional<QString>>("xcodeReference");
        QTest::addColumn<QString>("configurationName");
        QTest::addColumn<QString>("appPath");
        QTest::addColumn<ServiceError>("failure");

        // Both references together are refused even when the Xcode reference names the
        // configuration's own installation, as the next row shows.
        const ServiceError both = ServiceError::invalidArguments(
                u"Choose either a Quillstem configuration or an explicit Xcode for simulator "
                u"commands, not both."_s);
        QTest::newRow("both references")
                << true << std::optional(u"Phone"_s) << std::optional(u"Xcode-beta"_s) << QString()
                << QString() << both;
        QTest::newRow("both references naming the configuration's own Xcode")
                << true << std::optional(u"Phone"_s) << std::optional(xcode().appPath) << QString()
                << QString() << both;
        // " beta \n" still finds "Beta", so the configuration reference is trimmed and its case is
        // ignored. The all-space Xcode reference counts as absent, which is why the
        // both-references refusal does not apply here.
        QTest::newRow("a configuration by name, not the active one")
                << true << std::optional(u" beta \n"_s) << std::optional(u"  "_s) << u"Beta"_s
                << betaXcode().appPath << ServiceError{};
        QTest::newRow("no reference: the active configuration, its Xcode as stored")
                << true << std::optional<QString>() << std::optional<QString>() << u"Phone"_s
                << xcode().appPath << ServiceError{};
        QTest::newRow("a configuration that does not exist")
                << true << std::optional(u"Nope"_s) << std::optional<QString>() << QString()
                << QString()
                << ServiceError{u"configuration_not_found"_s,
                                u"No Quillstem configuration matches 'Nope'."_s,
                                {}};
        // With saves false the store is empty, so no configuration can supply an Xcode. The
        // expected failure carries no suggestions.
        QTest::newRow("nothing active and no Xcode installed")
                << false << std::optional<QString>() << std::optional<QString>() << QString()
                << QString()
                << ServiceError{u"ambiguous_selection"_s,
                                u"Quillstem could not choose an Xcode installation."_s,
                                {}};
    }

    void contextWithoutDiscovery()
    {
        QFETCH(bool, saves);
        QFETCH(std::optional<QString>, configurationReference);
        QFETCH(std::optional<QString>, xcodeReference);
        QFETCH(QString, configurationName);
        QFETCH(QString, appPath);
        QFETCH(ServiceError, failure);

        HandlerFixture fixture;
        QStringList savedIDs;
        if (saves) {
            // Phone is saved first. The false passed with Beta leaves Phone active, which the "no
            // reference" row relies on when it expects Phone.
            savedIDs << fixture.save(configuration(u"Phone"_s, proUDID)).id.toString();
            savedIDs << fixture.save(configuration(u"Beta"_s,
                                                   fifteenUDID,
                                                   u"iOS Simulator"_s,
                                                   betaXcode()),
                                     false)
                                .id.toString();
        }
        QuillstemCommandRequest request
                = HandlerFixture::request(QuillstemCommandName::listSimulators);
        request.configurationReference = configurationReference;
        request.xcodeReference = xcodeReference;
        QS_AWAIT(context, fixture.handler->resolveSimulatorContext(request));
        if (appPath.isEmpty()) {
            QVERIFY(!context);
            QCOMPARE(context.error().code, failure.code);
            QCOMPARE(context.error().message, failure.message);
            // The suggestions for an unknown configuration are only counted. Two matches the two
            // saved configurations.
            if (failure.code != u"configuration_not_found"_s)
                QCOMPARE(context.error().suggestions, failure.suggestions);
            else
                QCOMPARE(context.error().suggestions.size(), 2);
            return;
        }
        QVERIFY_EXPECTED(context);
        QCOMPARE(context->xcode.appPath, appPath);
        QCOMPARE(context->configuration.has_value(), !configurationName.isEmpty());
        // Every success row names a configuration, so the optional is engaged here. Its stored
        // Xcode must equal the resolved one.
        QCOMPARE(context->configuration->name, configurationName);
        QCOMPARE(context->configuration->xcode, context->xcode);
    }

    // Xcode references and the default installation go through discovery of a real root.
    void contextFromDiscoveredInstallations()
    {
        StandinRoot root;
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        ProcessGuard guard;
        guard.arm();
        HandlerFixture fixture;
        fixture.save(configuration(u"Phone"_s, proUDID));
        fixture.makeHandler(XcodeDiscoveryService(root.systemPaths(), std::nullopt));

        QuillstemCommandRequest request
                = HandlerFixture::request(QuillstemCommandName::listSimulators);
        // A configuration reference of white space and a line break counts as none, so an Xcode
        // reference may go with it.
        request.configurationReference = u" \n"_s;
        // The lower-case "xcode" finds the root's only installation, and a context chosen by Xcode
        // carries no configuration.
        request.xcodeReference = u"xcode"_s;
        QS_AWAIT(byName, fixture.handler->resolveSimulatorContext(request));
        QVERIFY_EXPECTED(byName);
        QCOMPARE(byName->xcode.appPath, root.xcodeAppPath());
        QVERIFY(!byName->configuration);

        request.xcodeReference = u"Xcode 9"_s;
        QS_AWAIT(unknown, fixture.handler->resolveSimulatorContext(request));
        QVERIFY(!unknown);
        // For an unknown Xcode, each discovered installation is suggested as "name: path".
        QCOMPARE(unknown.error(),
                 (ServiceError{u"xcode_not_found"_s,
                               u"No Xcode installation matches 'Xcode 9'."_s,
                               {u"Xcode 16.4: "_s + root.xcodeAppPath()}}));

        // Without an active configuration and with two installations, neither selected.
        fixture.store->removeConfiguration(fixture.store->snapshot().configurations.first().id);
        QVERIFY(root.makeXcode(
                root.pathOf(u"/Applications/Xcode-beta.app"_s), u"26.0"_s, u"17A5"_s));
        // Removing the only configuration and clearing the selected developer directory leaves two
        // installations with nothing to choose between. The two suggestions are one per
        // installation.
        QVERIFY(root.selectDeveloperDirectory(QString()));
        request.xcodeReference.reset();
        QS_AWAIT(undecided, fixture.handler->resolveSimulatorContext(request));
        QVERIFY(!undecided);
        QCOMPARE(undecided.error().code, u"ambiguous_selection"_s);
        QCOMPARE(undecided.error().message, u"Quillstem could not choose an Xcode installation."_s);
        QCOMPARE(undecided.error().suggestions.size(), 2);

        const QString leak = guard.verify();
        QVERIFY2(leak.isEmpty(), qPrintable(leak));
    }

    void listingAnswersTheWholeCatalog()
    {
        HandlerFixture fixture;
        // Beta is the only saved configuration, so the listing runs against its Xcode. The
        // simulators double records exactly that one installation.
        fixture.save(configuration(u"Beta"_s, fifteenUDID, u"iOS Simulator"_s, betaXcode()));
        const QuillstemCommandRequest request
                = HandlerFixture::request(QuillstemCommandName::listSimulators);
        QS_AWAIT(response, fixture.handler->handle(request));
        QVERIFY_EXPECTED(response);
        QVERIFY(response->ok);
        QVERIFY(!response->message);
        QCOMPARE(response->requestID, request.id);
        QCOMPARE(response->invocationID, request.invocationID);
        QVERIFY(response->simulatorCatalog);
        QCOMPARE(*response->simulatorCatalog,
                 QuillstemCommandSimulatorCatalog::from(betaXcode(), catalog()));
        QCOMPARE(fixture.simulators->listedInstallations, QList<XcodeInstallation>{betaXcode()});
    }

    void listingFailureIsTheCommandsFailure()
    {
        HandlerFixture fixture;
        fixture.save(configuration(u"Phone"_s, proUDID));
        // The listing's decoding error becomes a command failure whose message is built from the
        // error kind and the offending text.
        fixture.simulators->listingError = SimulatorCatalogError::undecodableOutput(
                JsonDecodingError{JsonDecodingError::Kind::notJson, {}, u"garbage"_s});
        QS_AWAIT(response,
                 fixture.handler->listSimulators(
                         HandlerFixture::request(QuillstemCommandName::listSimulators)));
        QVERIFY(!response);
        QCOMPARE(response.error(),
                 ServiceError::commandFailed(u"The data is not a JSON object: garbage."_s));
    }

    void listingGivesBackASimulatorWhoseDeletionDidNotHappen()
    {
        HandlerFixture fixture;
        fixture.save(configuration(u"Phone"_s, proUDID));
        // Marks the active configuration's simulator as possibly deleted, which makes its
        // destination ineligible.
        QVERIFY_EXPECTED(fixture.store->invalidateSimulatorDestination(
                proUDID, SimulatorDestinationInvalidationKind::deletionUnconfirmed));
        QVERIFY(!fixture.store->activeConfiguration()->destination.isEligible);

        QS_AWAIT(response,
                 fixture.handler->listSimulators(
                         HandlerFixture::request(QuillstemCommandName::listSimulators)));
        // The listing still finds proUDID. It therefore drops the invalidation, makes the
        // destination eligible again, and asks the coordinator to restore that UDID.
        QVERIFY_EXPECTED(response);
        QVERIFY(fixture.store->snapshot().simulatorDestinationInvalidations.isEmpty());
        QVERIFY(fixture.store->activeConfiguration()->destination.isEligible);
        QCOMPARE(fixture.coordinator.calls, QStringList{QStringLiteral("restore ") + proUDID});
    }

    void listingFailsWhenTheReconciliationCannotBeSaved()
    {
        const PrivateFiles::WriteError diskFull{u"/nowhere/configurations.json"_s, u"disk full"_s};
        // Every write the store attempts fails with diskFull, so the invalidation's own save
        // already reports failure.
        HandlerFixture fixture([&](const QByteArray &, const QString &) {
            return std::expected<void, PrivateFiles::WriteError>(std::unexpect, diskFull);
        });
        fixture.save(configuration(u"Phone"_s, proUDID));
        QVERIFY(!fixture.store->invalidateSimulatorDestination(
                proUDID, SimulatorDestinationInvalidationKind::deletionUnconfirmed));

        QS_AWAIT(response,
                 fixture.handler->listSimulators(
                         HandlerFixture::request(QuillstemCommandName::listSimulators)));
        // When the listing's reconciliation cannot be saved, the write error's description becomes
        // the command failure and no restore reaches the coordinator.
        QVERIFY(!response);
        QCOMPARE(response.error(), ServiceError::commandFailed(diskFull.description()));
        QVERIFY(fixture.coordinator.calls.isEmpty());
    }

    void handlerRefusesOtherCommands()
    {
        HandlerFixture fixture;
        // ping is not a simulator command. handle returns an invalid_arguments error before any
        // listing is made.
        QS_AWAIT(response,
                 fixture.handler->handle(HandlerFixture::request(QuillstemCommandName::ping)));
        QVERIFY(!response);
        QCOMPARE(response.error().code, u"invalid_arguments"_s);
        QCOMPARE(fixture.simulators->listingCount, 0);
    }
};

QS_REGISTER_TEST(SimulatorCommandContextTest);
#include "tst_SimulatorCommandContext.moc"
