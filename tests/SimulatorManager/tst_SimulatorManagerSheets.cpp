/*
 * Data-driven tests for the logic behind the simulator manager's sheets and texts. They cover the
 * create draft proposed from a loaded manager model and how that draft reacts when its runtime
 * changes. They also cover how a manager subject is derived from the editor's Xcode and run
 * destinations, and the tones and strings the manager shows for a device or configuration.
 * Model-based cases build a ManagerFixture, adjust its catalog or selection, call load, and only
 * then read the model. The other cases call the static helpers directly on built values.
 */
#include "ManagerFixture.h"
#include "ViewModels/Simulators/CreateSimulatorDraft.h"
#include "ViewModels/Simulators/SimulatorManagerSubject.h"
#include "ViewModels/Simulators/SimulatorManagerTexts.h"
#include "support/ConfigurationFixtures.h"
#include "support/TestMain.h"

using namespace SampleSimulators;

namespace {

// Runtime that addRuntimes adds, supporting only iPhone 16 Pro, so a draft moved onto it from
// iPhone 15 must change its type.
const QString ios26 = QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-26-0");
// Runtime with no supported device types, used to show that a runtime change can leave the draft
// with no type at all.
const QString bare = QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-99-0");

// The sample set, plus a runtime that supports only iPhone 16 Pro and one that supports nothing.
void addRuntimes(FakeSimulatorService &service)
{
    // Prepended so it comes before the sample runtimes in catalog order, while the typeless
    // runtime is appended after them.
    service.catalog.runtimes.prepend(
            runtime(ios26, QStringLiteral("iOS 26.0"), true, {iPhone16Pro}));
    service.catalog.runtimes.append(runtime(bare, QStringLiteral("iOS 99.0"), true, {}));
}

} // namespace

class SimulatorManagerSheetsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the selected UDID (empty for none), the fixture's preferred platform, whether
    // the catalog keeps its runtimes, and the expected draft name, runtime and type. Without
    // runtimes the draft falls back to the name "New Simulator" with an empty runtime and type.
    void proposedDraft_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("runtimes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<QString>("type");
        QTest::newRow("the selected simulator's type")
                << proUDID << "iOS Simulator" << true << "iPhone 16 Pro" << ios184 << iPhone16Pro;
        QTest::newRow("nothing selected: the first iPhone")
                << ""
                << "iOS" << true << "iPhone 15" << ios184 << iPhone15;
        QTest::newRow("watch platform, only watch types")
                << ""
                << "watchOS Simulator" << true << "Apple Watch Series 10 (46mm)" << watch110
                << watch46;
        QTest::newRow("no available runtime") << ""
                                              << "iOS Simulator" << false << "New Simulator"
                                              << ""
                                              << "";
    }

    void proposedDraft()
    {
        QFETCH(QString, selected);
        QFETCH(QString, platform);
        QFETCH(bool, runtimes);
        QFETCH(QString, name);
        QFETCH(QString, runtime);
        QFETCH(QString, type);
        // An empty selection column becomes nullopt rather than an empty identifier.
        ManagerFixture fixture(selected.isEmpty() ? std::nullopt : std::optional(selected),
                               platform);
        // Cleared before load, so the model loads a catalog with no runtime at all.
        if (!runtimes)
            fixture.service.catalog.runtimes.clear();
        QVERIFY(fixture.load());
        // The selection is cleared after load, so the draft is proposed with no device selected,
        // as the "nothing selected" rows need.
        if (selected.isEmpty())
            fixture.model->setSelectedDeviceID(std::nullopt);
        const CreateSimulatorDraft draft = CreateSimulatorDraft::proposed(*fixture.model);
        QCOMPARE(draft, (CreateSimulatorDraft{name, runtime, type}));
        // Creation is expected to be possible exactly when the catalog kept its runtimes. The "no
        // available runtime" row therefore expects false.
        QCOMPARE(draft.canCreate(fixture.model->catalog()), runtimes);
    }

    // Every row starts from a draft named by the typed column, on iOS 18.4 with iPhone 15, and
    // moves it to the new runtime. The type is kept when the new runtime still supports it.
    // Otherwise it becomes iPhone 16 Pro on iOS 26. The name follows only when it equals the old
    // type's name exactly or is blank after trimming. With no supported type the type is emptied
    // and the name is kept.
    void runtimeChange_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("newRuntime");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("type still supported: nothing changes")
                << "iPhone 15" << ios175 << "iPhone 15" << iPhone15;
        QTest::newRow("unsupported type: the name follows the type")
                << "iPhone 15" << ios26 << "iPhone 16 Pro" << iPhone16Pro;
        QTest::newRow("unsupported type: a blank name follows too")
                << "  " << ios26 << "iPhone 16 Pro" << iPhone16Pro;
        QTest::newRow("unsupported type: an edited name stays")
                << "Team Phone" << ios26 << "Team Phone" << iPhone16Pro;
        QTest::newRow("the type's name in another case counts as edited")
                << "iphone 15" << ios26 << "iphone 15" << iPhone16Pro;
        QTest::newRow("runtime without types: no type, the name stays")
                << "iPhone 15" << bare << "iPhone 15"
                << "";
    }

    void runtimeChange()
    {
        QFETCH(QString, typed);
        QFETCH(QString, newRuntime);
        QFETCH(QString, name);
        QFETCH(QString, type);
        ManagerFixture fixture;
        addRuntimes(fixture.service);
        QVERIFY(fixture.load());
        // No device is selected, so only the draft and the catalog decide the outcome.
        fixture.model->setSelectedDeviceID(std::nullopt);
        CreateSimulatorDraft draft{typed, ios184, iPhone15};
        draft.changeRuntime(newRuntime, *fixture.model);
        QCOMPARE(draft, (CreateSimulatorDraft{name, newRuntime, type}));
        // Creation needs both a type and a name that is not blank after trimming. For example, the
        // typeless-runtime row fails on its empty type. The blank-name row passes because its name
        // was replaced by "iPhone 16 Pro".
        QCOMPARE(draft.canCreate(fixture.model->catalog()),
                 !type.isEmpty() && !name.trimmed().isEmpty());
    }

    // The selected column indexes into destinations, or is -1 for no selection. A selected
    // simulator gives both the platform and the initial device. A selected Mac gives only the
    // platform of the first simulator listed, here the watch. With no simulator listed, neither is
    // set. Without Xcode no subject is produced at all.
    void subjectFromTheEditor_data()
    {
        QTest::addColumn<bool>("hasXcode");
        QTest::addColumn<QList<RunDestination>>("destinations");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("device");

        // Only the watch's platform is overridden; the phone keeps the platform the fixture gives
        // it.
        RunDestination watch = ConfigurationFixtures::simulator(QStringLiteral("W"));
        watch.platform = QStringLiteral("watchOS Simulator");
        const RunDestination phone = ConfigurationFixtures::simulator(QStringLiteral("P"));
        const RunDestination mac = ConfigurationFixtures::mac();
        QTest::newRow("a selected simulator decides")
                << true << QList<RunDestination>{mac, phone, watch} << 2 << "watchOS Simulator"
                << "W";
        QTest::newRow("a selected Mac: the first simulator's platform")
                << true << QList<RunDestination>{mac, watch, phone} << 0 << "watchOS Simulator"
                << "";
        QTest::newRow("nothing selected, no simulator listed")
                << true << QList<RunDestination>{mac} << -1 << ""
                << "";
        QTest::newRow("no Xcode: no manager") << false << QList<RunDestination>{phone} << 0 << ""
                                              << "";
    }

    void subjectFromTheEditor()
    {
        QFETCH(bool, hasXcode);
        QFETCH(QList<RunDestination>, destinations);
        QFETCH(int, selected);
        QFETCH(QString, platform);
        QFETCH(QString, device);
        const auto subject = SimulatorManagerSubject::from(
                hasXcode ? std::optional(xcode()) : std::nullopt,
                destinations,
                selected < 0 ? std::nullopt : std::optional(destinations.at(selected)));
        // The subject exists exactly when an Xcode was passed in, so the remaining checks run only
        // then.
        QCOMPARE(subject.has_value(), hasXcode);
        if (!subject)
            return;
        QCOMPARE(subject->xcode, xcode());
        // An absent platform or device compares as an empty string, matching the empty expected
        // columns.
        QCOMPARE(subject->preferredPlatform.value_or(QString()), platform);
        QCOMPARE(subject->initialDeviceIdentifier.value_or(QString()), device);
    }

    // The tone treats the state as booted regardless of letter case. The detail text keeps the
    // state as written, after the runtime name. An unavailable device gets the unavailable tone,
    // and its detail shows "Unavailable" instead of its state, even when booted.
    void stateAndDetailTexts_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("available");
        QTest::addColumn<SimulatorManagerTexts::StateTone>("tone");
        QTest::addColumn<QString>("detail");
        using Tone = SimulatorManagerTexts::StateTone;
        QTest::newRow("booted") << "Booted" << true << Tone::booted << "iOS 18.4 · Booted";
        QTest::newRow("booted in any case")
                << "bOOTED" << true << Tone::booted << "iOS 18.4 · bOOTED";
        QTest::newRow("shut down") << "Shutdown" << true << Tone::other << "iOS 18.4 · Shutdown";
        QTest::newRow("unavailable, though booted")
                << "Booted" << false << Tone::unavailable << "iOS 18.4 · Unavailable";
    }

    void stateAndDetailTexts()
    {
        QFETCH(QString, state);
        QFETCH(bool, available);
        QFETCH(SimulatorManagerTexts::StateTone, tone);
        QFETCH(QString, detail);
        // The same device is reused, changing only its state and availability, so each row's
        // difference comes from those two fields.
        SimulatorDevice device = madeSimulator(QStringLiteral("U"), QStringLiteral("Phone"));
        device.state = state;
        device.isAvailable = available;
        QCOMPARE(SimulatorManagerTexts::stateTone(device), tone);
        QCOMPARE(SimulatorManagerTexts::sidebarDetail(device), detail);
    }

    void propertyTexts()
    {
        // The locale is fixed so the size formatting below does not depend on the machine running
        // the test.
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        SimulatorDevice device = madeSimulator(QStringLiteral("U"), QStringLiteral("Phone"));
        // With no device type name the text falls back to "Unknown".
        QCOMPARE(SimulatorManagerTexts::deviceTypeText(device), QStringLiteral("Unknown"));
        device.deviceTypeName = QStringLiteral("iPhone 16");
        QCOMPARE(SimulatorManagerTexts::deviceTypeText(device), QStringLiteral("iPhone 16"));
        // No local data text is produced while the size is unset, and none for a size of zero
        // either.
        QCOMPARE(SimulatorManagerTexts::localDataText(device, english), std::nullopt);
        device.dataPathSize = 0;
        QCOMPARE(SimulatorManagerTexts::localDataText(device, english), std::nullopt);
        device.dataPathSize = 1'500'000;
        // 1,500,000 bytes is divided by 1,000,000 to give "1.5 MB", so sizes count in decimal
        // megabytes.
        QCOMPARE(SimulatorManagerTexts::localDataText(device, english), QStringLiteral("1.5 MB"));
    }

    void usageAndHelpTexts()
    {
        RunnerConfiguration app = configuration(QStringLiteral("App"), proUDID);
        RunnerConfiguration ui = configuration(QStringLiteral("App UI"), proUDID);
        // One configuration gives the singular wording. Two give the plural, with the names joined
        // by ", " in the order passed.
        QCOMPARE(SimulatorManagerTexts::usageMessage({app}),
                 QStringLiteral("Used by 1 Quillstem configuration: App. Deleting it keeps those "
                                "configurations intact but marks their destination "
                                "unavailable."));
        QCOMPARE(SimulatorManagerTexts::usageMessage({app, ui}),
                 QStringLiteral("Used by 2 Quillstem configurations: App, App UI. Deleting it "
                                "keeps those configurations intact but marks their destination "
                                "unavailable."));
        // Each combination of the two flags selects its own help text. Only false with true gives
        // the plain invitation to create.
        QCOMPARE(SimulatorManagerTexts::createHelpText(true, false),
                 QStringLiteral("Refresh and review the simulator list before creating another "
                                "simulator."));
        QCOMPARE(SimulatorManagerTexts::createHelpText(false, false),
                 QStringLiteral("The selected Xcode does not report an installed Simulator "
                                "runtime."));
        QCOMPARE(SimulatorManagerTexts::createHelpText(false, true),
                 QStringLiteral("Create a simulator without opening Xcode"));
    }
};

QS_REGISTER_TEST(SimulatorManagerSheetsTest);
#include "tst_SimulatorManagerSheets.moc"
