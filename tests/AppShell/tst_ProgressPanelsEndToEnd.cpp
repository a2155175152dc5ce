#include "App/RunnerMenuController.h"
#include "App/StatusItemController.h"
#include "StandinApplication.h"
#include "ViewModels/Progress/RunDiagnosticListModel.h"
#include "ViewModels/Progress/RunProgressViewModel.h"
#include "Views/Progress/CommandLineRunProgressWindowController.h"
#include "Views/Progress/RunDiagnosticList.h"
#include "Views/Progress/RunProgressPanelWindow.h"
#include "Views/Progress/RunProgressWindowController.h"
#include "support/GuardedTest.h"
#include "support/TestMain.h"

#include <QJsonArray>
#include <QTest>

namespace {

// Builds one diagnostic entry for the build section's errors array. The column is always 5, which
// is why the location checked later ends in ":5".
QJsonObject error(const QString &file, int line, const QString &message)
{
    return QJsonObject{{QStringLiteral("file"), file},
                       {QStringLiteral("line"), line},
                       {QStringLiteral("column"), 5},
                       {QStringLiteral("message"), message}};
}

} // namespace

// Both progress panels in the running application over the stand-in toolchain, with a build
// that fails: the run panel for a run from the status menu, the command-line panel for one
// started over the socket.
class TestProgressPanelsEndToEnd : public GuardedTest
{
    Q_OBJECT

private Q_SLOTS:
    void failingBuildsShowTheirOriginsPanel();
};

void TestProgressPanelsEndToEnd::failingBuildsShowTheirOriginsPanel()
{
    StandinApplication app;
    QVERIFY2(app.root.isValid(), qPrintable(app.root.error()));
    const QStringList messages{
            QStringLiteral("cannot find 'greeting' in scope"),
            QStringLiteral("missing return in closure expected to return 'some Scene'")};
    const QJsonArray errors{
            error(QStringLiteral("SampleApp/ContentView.swift"), 12, messages.at(0)),
            error(QStringLiteral("SampleApp/SampleAppApp.swift"), 4, messages.at(1))};
    // The errors go in before launch. Their order is the order the diagnostic list must show,
    // because the QCOMPARE on the listed messages is order-sensitive.
    QVERIFY(app.root.setSampleSection(QStringLiteral("build"),
                                      QJsonObject{{QStringLiteral("errors"), errors}}));
    AppCoordinator *coordinator = app.launch();
    QuillstemCommandRequest create
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::createConfiguration);
    create.projectPath = app.root.sampleProjectPath();
    create.destinationReference = QStringLiteral("iPhone 16");
    create.configurationName = QStringLiteral("Sample");
    create.makeActive = true;
    const auto created = app.request(create);
    QVERIFY(created && created->ok);
    const auto run = app.windowOf<RunProgressWindowController>(AppWindows::runProgress);
    const auto commandLine = app.windowOf<CommandLineRunProgressWindowController>(
            AppWindows::commandLineRunProgress);
    QVERIFY(run && commandLine);
    RunCoordinator *runCoordinator = coordinator->runCoordinator();
    // Waits until an operation that `accepts` names has ended; the last completion.
    const auto completion = [&](const std::function<bool(const QUuid &)> &accepts) {
        // The result of waitUntil is ignored here. On timeout the lambda still returns whatever
        // lastCompletion holds, so each caller verifies the returned completion itself. The isBusy
        // check makes sure the activity has also ended, not just been recorded.
        QuillstemTest::waitUntil(
                [&] {
                    const auto last = runCoordinator->lastCompletion();
                    return last && accepts(last->operation.id)
                            && !runCoordinator->activity().isBusy();
                },
                std::chrono::seconds(15));
        return runCoordinator->lastCompletion();
    };

    // From the status menu: the run panel stays up on the failure with the errors listed.
    coordinator->statusItemController()->menuController()->runMenuItemSelected();
    // Accepts any operation id, since this is the first run the test starts.
    const auto fromMenu = completion([](const QUuid &) { return true; });
    QVERIFY(fromMenu);
    QCOMPARE(fromMenu->outcome, RunnerOperationOutcome::failed);
    // The trust question is asked once here. The later check that the count is still 1 shows the
    // socket run did not ask again.
    QCOMPARE(app.trustQuestions, 1);
    QVERIFY(run->window()->isVisible());
    QVERIFY(app.activations > 0);
    QVERIFY(!commandLine->window()->isVisible());
    QCOMPARE(run->model()->activity().kind(), RunnerActivity::Kind::failed);
    auto *list = run->window()->findChild<RunDiagnosticList *>(QStringLiteral("diagnosticList"));
    QVERIFY(list);
    QVERIFY(list->isVisible());
    QStringList listed;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        listed << list->model()
                          ->data(list->model()->index(row), RunDiagnosticListModel::MessageRole)
                          .toString();
    QCOMPARE(listed, messages);
    QCOMPARE(list->model()
                     ->data(list->model()->index(0), RunDiagnosticListModel::LocationRole)
                     .toString(),
             QStringLiteral("ContentView.swift:12:5"));

    // Over the socket: the run panel gives way, the command-line panel comes up without taking
    // the focus, and goes again a moment after the failure.
    QuillstemCommandRequest start
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::start);
    start.operation = QuillstemRequestedOperation::run;
    // Records the activation count so the final comparison proves the socket run brought nothing
    // to the front.
    const int activations = app.activations;
    const auto started = app.request(start);
    QVERIFY(started && started->ok && started->operationID);
    QVERIFY(!run->window()->isVisible());
    QVERIFY(QuillstemTest::waitUntil([&] { return commandLine->window()->isVisible(); }));
    QVERIFY(commandLine->window()->testAttribute(Qt::WA_ShowWithoutActivating));
    const auto fromSocket
            = completion([&](const QUuid &id) { return id == *started->operationID; });
    QVERIFY(fromSocket && fromSocket->operation.id == *started->operationID);
    QCOMPARE(fromSocket->outcome, RunnerOperationOutcome::failed);
    // The panel hides after the failure, but its model keeps the failed activity.
    QVERIFY(QuillstemTest::waitUntil([&] { return !commandLine->window()->isVisible(); }));
    QCOMPARE(commandLine->model()->activity().kind(), RunnerActivity::Kind::failed);
    QCOMPARE(app.trustQuestions, 1);
    QCOMPARE(app.activations, activations);
}

// Registers the test class with the shared test main. The moc include supplies the Q_OBJECT code
// for a class declared in this .cpp file.
QS_REGISTER_TEST(TestProgressPanelsEndToEnd);
#include "tst_ProgressPanelsEndToEnd.moc"
