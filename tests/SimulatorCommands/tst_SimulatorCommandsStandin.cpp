/*
 * Runs the create, clone and list simulator commands end to end through a ServiceFixture built on
 * a StandinRoot, whose on-disk state holds the simulator set and answers real xcrun children. init
 * makes a fresh root and fixture for each test and arms the ProcessGuard. cleanup destroys the
 * fixture before the root it points into, then fails the test if the guard reports a leaked
 * process. The tests cover normalisation of names and references, idempotent replay of a repeated
 * request under a new invocation ID, and the wire encoding.
 */
#include "CommandService/ServiceFixture.h"
#include "support/ProcessGuard.h"
#include "support/StandinRoot.h"
#include "support/TestMain.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Finds a listed simulator by exact UDID. It returns nullopt when the response carries no catalog
// or no device matches.
std::optional<QuillstemCommandSimulator> entry(const QuillstemCommandResponse &listing,
                                               const QString &udid)
{
    if (!listing.simulatorCatalog)
        return std::nullopt;
    for (const QuillstemCommandSimulator &simulator : listing.simulatorCatalog->devices) {
        if (simulator.udid == udid)
            return simulator;
    }
    return std::nullopt;
}

} // namespace

// The three simulator commands through the command service, against the stand-in's simulator set:
// real xcrun children, the set kept on disk.
class SimulatorCommandsStandinTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinRoot> m_root;
    std::unique_ptr<ServiceFixture> m_fixture;
    ProcessGuard m_guard;

    int simulatorCount() const
    {
        // Counts the simulators in the root's stored state rather than in a listing. This shows
        // whether simctl really added anything.
        return int(m_root->state().value(u"simulators"_s).toArray().size());
    }

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<StandinRoot>();
        QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
        // The fixture receives a raw pointer to the root, so the root must outlive it.
        m_fixture = std::make_unique<ServiceFixture>(m_root.get());
        m_guard.arm();
    }

    void cleanup()
    {
        m_fixture.reset();
        m_root.reset();
        const QString leak = m_guard.verify();
        QVERIFY2(leak.isEmpty(), qPrintable(leak));
    }

    void createdAndClonedSimulatorsAreListed()
    {
        const QuillstemCommandResponse before
                = m_fixture->send(QuillstemCommandName::listSimulators);
        QVERIFY2(before.ok, qPrintable(before.error ? before.error->message : QString()));
        QCOMPARE(before.simulatorCatalog->xcode.name, u"Xcode 16.4"_s);
        QCOMPARE(before.simulatorCatalog->devices.size(), 3);
        QCOMPARE(before.simulatorCatalog->runtimes.size(), 1);
        const QString runtimeName = before.simulatorCatalog->runtimes.first().name;

        QuillstemCommandRequest create
                = ServiceFixture::request(QuillstemCommandName::createSimulator);
        // The padded name comes back trimmed, and the upper-cased runtime name still resolves, so
        // runtime matching ignores case.
        create.simulatorName = u" Agent iPhone "_s;
        create.simulatorRuntimeReference = runtimeName.toUpper();
        create.simulatorDeviceTypeReference = u"iPhone 16"_s;
        create.xcodeReference = u"Xcode"_s;
        const QuillstemCommandResponse created = m_fixture->send(create);
        QVERIFY2(created.ok, qPrintable(created.error ? created.error->message : QString()));
        const QuillstemCommandSimulatorResult &made = *created.simulatorResult;
        QVERIFY(made.catalogRefreshed);
        QCOMPARE(made.simulator.name, u"Agent iPhone"_s);
        QCOMPARE(made.simulator.deviceTypeName, std::optional(u"iPhone 16"_s));
        QCOMPARE(created.message,
                 u"Created persistent simulator Agent iPhone (%1)."_s.arg(made.simulator.udid));

        QuillstemCommandRequest clone
                = ServiceFixture::request(QuillstemCommandName::cloneSimulator);
        clone.simulatorName = u"Agent copy"_s;
        // A lower-case source UDID is accepted, and sourceUDID reports it in the listed case.
        clone.simulatorSourceIdentifier = made.simulator.udid.toLower();
        const QuillstemCommandResponse cloned = m_fixture->send(clone);
        QVERIFY2(cloned.ok, qPrintable(cloned.error ? cloned.error->message : QString()));
        const QuillstemCommandSimulatorResult &copy = *cloned.simulatorResult;
        QVERIFY(copy.catalogRefreshed);
        QCOMPARE(copy.sourceUDID, std::optional(made.simulator.udid));
        QVERIFY(copy.simulator.udid != made.simulator.udid);

        const QuillstemCommandResponse after
                = m_fixture->send(QuillstemCommandName::listSimulators);
        QVERIFY(after.ok);
        // Three devices at the start, plus the created one and its clone, make five.
        QCOMPARE(after.simulatorCatalog->devices.size(), 5);
        QCOMPARE(entry(after, made.simulator.udid), std::optional(made.simulator));
        QCOMPARE(entry(after, copy.simulator.udid), std::optional(copy.simulator));
        QCOMPARE(entry(after, copy.simulator.udid)->deviceTypeIdentifier,
                 made.simulator.deviceTypeIdentifier);

        // The same creation sent again makes nothing new.
        QuillstemCommandRequest repeated = create;
        // The copy keeps the request's id and only the invocation ID changes. The create is
        // answered from its record, and the stored set stays at five.
        repeated.invocationID = QUuid::createUuid();
        const QuillstemCommandResponse replay = m_fixture->send(repeated);
        QVERIFY(replay.simulatorResult->idempotentReplay);
        QCOMPARE(replay.simulatorResult->simulator, made.simulator);
        QCOMPARE(simulatorCount(), 5);
        // Its wire form marks the replay and escapes the paths of the installation.
        const auto wire = replay.encode();
        QVERIFY(wire);
        QVERIFY(wire->contains("\"idempotentReplay\":true"));
        // JSON encoding escapes each slash, so the developer path appears as "\/".
        QVERIFY(wire->contains("Xcode.app\\/Contents\\/Developer"));
    }

    // simctl refuses after it started: the outcome is uncertain and stays so for that key.
    void refusedCreationIsUncertainAndReplayed()
    {
        QuillstemCommandRequest create
                = ServiceFixture::request(QuillstemCommandName::createSimulator);
        create.simulatorName = u"Doomed"_s;
        create.simulatorRuntimeReference = m_fixture->send(QuillstemCommandName::listSimulators)
                                                   .simulatorCatalog->runtimes.first()
                                                   .identifier;
        create.simulatorDeviceTypeReference = u"iPhone 16"_s;
        // The scripted answer makes "simctl create" print to standard error and exit with status
        // 2. The message carries that text without its line break.
        QVERIFY(m_root->setAnswer(
                u"simctl create"_s,
                {{u"standardError"_s, u"CoreSimulator is busy\n"_s}, {u"exitStatus"_s, 2}}));
        const QuillstemCommandResponse failed = m_fixture->send(create);
        QCOMPARE(failed.error->code, u"simulator_outcome_unknown"_s);
        QCOMPARE(failed.error->message,
                 u"Quillstem could not confirm whether the simulator create completed: "
                 u"CoreSimulator is busy"_s);

        // An empty answer removes the script. The retry under a new invocation ID still returns
        // the recorded uncertain outcome, marked as a replay, and nothing is created.
        QVERIFY(m_root->setAnswer(u"simctl create"_s, {}));
        QuillstemCommandRequest retry = create;
        retry.invocationID = QUuid::createUuid();
        const QuillstemCommandResponse replay = m_fixture->send(retry);
        QCOMPARE(replay.error->code, u"simulator_outcome_unknown"_s);
        QCOMPARE(replay.error->idempotentReplay, std::optional(true));
        QCOMPARE(simulatorCount(), 3);
    }
};

QS_REGISTER_TEST(SimulatorCommandsStandinTest);
#include "tst_SimulatorCommandsStandin.moc"
