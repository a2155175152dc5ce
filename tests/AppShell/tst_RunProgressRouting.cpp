/*
 * Tests how RunProgressPresentationCoordinator sends each runner operation's progress to one of
 * two presenters, chosen by the operation's origin. Both RecordingPresenter instances write to one
 * shared event list, so each test can compare the exact order of dismiss and present calls. Before
 * presenting, the router dismisses the presenter of the other origin. It does nothing when the
 * same operation id comes again in a row. An empty context leaves the last presented operation in
 * place.
 */
#include "App/RunProgressPresentationCoordinator.h"
#include "RecordingWindows.h"
#include "support/ConfigurationFixtures.h"
#include "support/TestMain.h"

#include <QTest>

namespace {

// Each call makes a new id unless one is passed, so two calls give different operations; passing
// an existing id lets a test send the same operation again in a new context object.
RunnerOperationContext context(RunnerOperationOrigin origin, const QUuid &id = QUuid::createUuid())
{
    RunnerOperationContext context;
    context.operation.id = id;
    context.configuration = ConfigurationFixtures::configuration(QStringLiteral("App"));
    context.origin = origin;
    return context;
}

// Gives the id without braces, the form used to build the expected event strings below.
QString idText(const RunnerOperationContext &context)
{
    return context.operation.id.toString(QUuid::WithoutBraces);
}

} // namespace

class TestRunProgressRouting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nothingForNoContext();
    void eachOperationIsPresentedOnce();
    void theOtherOriginIsDismissedFirst();
};

void TestRunProgressRouting::nothingForNoContext()
{
    // One list shared by both presenters keeps their calls in the single order they happened.
    WindowEvents events = std::make_shared<QStringList>();
    RunProgressPresentationCoordinator router(
            std::make_shared<RecordingPresenter>("interactive", events),
            std::make_shared<RecordingPresenter>("commandLine", events));
    // With nothing presented yet, an empty context must add no events and leave no presented
    // context.
    router.present(std::nullopt);
    QVERIFY(events->isEmpty());
    QVERIFY(!router.presentedContext());

    const RunnerOperationContext first = context(RunnerOperationOrigin::interactive);
    router.present(first);
    router.present(std::nullopt);
    // The last operation stays presented.
    QCOMPARE(router.presentedContext()->operation.id, first.operation.id);
}

void TestRunProgressRouting::eachOperationIsPresentedOnce()
{
    WindowEvents events = std::make_shared<QStringList>();
    RunProgressPresentationCoordinator router(
            std::make_shared<RecordingPresenter>("interactive", events),
            std::make_shared<RecordingPresenter>("commandLine", events));
    RunnerOperationContext first = context(RunnerOperationOrigin::interactive);
    router.present(first);
    // Republished with a changed configuration: same operation, nothing happens.
    first.configuration.name = QStringLiteral("Renamed");
    // The id has not changed, so no events are expected for this call: the expected list has only
    // one dismiss/present pair for first.
    router.present(first);
    const RunnerOperationContext second = context(RunnerOperationOrigin::interactive);
    router.present(second);
    QCOMPARE(*events,
             (QStringList{"commandLine dismiss",
                          "interactive present " + idText(first),
                          "commandLine dismiss",
                          "interactive present " + idText(second)}));
}

void TestRunProgressRouting::theOtherOriginIsDismissedFirst()
{
    WindowEvents events = std::make_shared<QStringList>();
    RunProgressPresentationCoordinator router(
            std::make_shared<RecordingPresenter>("interactive", events),
            std::make_shared<RecordingPresenter>("commandLine", events));
    const RunnerOperationContext interactive = context(RunnerOperationOrigin::interactive);
    const RunnerOperationContext socket = context(RunnerOperationOrigin::commandLine);
    router.present(interactive);
    router.present(socket);
    // The id matches the first operation, but another operation was presented in between, so it is
    // presented again; only a repeat straight after the same id is skipped.
    router.present(context(RunnerOperationOrigin::interactive, interactive.operation.id));
    QCOMPARE(*events,
             (QStringList{"commandLine dismiss",
                          "interactive present " + idText(interactive),
                          "interactive dismiss",
                          "commandLine present " + idText(socket),
                          "commandLine dismiss",
                          "interactive present " + idText(interactive)}));
    // Looking up the command-line origin must return the same presenter object the router exposes
    // directly.
    QCOMPARE(router.presenter(RunnerOperationOrigin::commandLine), router.commandLinePresenter());
}

QS_REGISTER_TEST(TestRunProgressRouting);
#include "tst_RunProgressRouting.moc"
