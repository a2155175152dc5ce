/*
 * Tests the onboarding flow: the five steps and their stored numbers, the progress index and back
 * button derived from the current step, the forward and back moves, finishing and skipping setup,
 * the change signals, and the footer chosen for each step. OnboardingFlowModel holds the step and
 * the configured project name, OnboardingSteps gives the step arithmetic, and OnboardingFooter
 * gives the buttons. The footer test also checks that the footer and the model agree on progress
 * and on the back button.
 */
#include "ViewModels/Onboarding/OnboardingFlowModel.h"
#include "ViewModels/Onboarding/OnboardingFooter.h"
#include "support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

using Step = OnboardingStep;

namespace {

// Sets the step and returns the model, so a call can be chained on it.
OnboardingFlowModel *modelOn(OnboardingFlowModel &model, Step step)
{
    model.setStep(step);
    return &model;
}

} // namespace

class TestOnboardingFlowModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rawValues();
    void derivedValuesFollowTheStep_data();
    void derivedValuesFollowTheStep();
    void continueAndBackWalkTheFirstThreeSteps_data();
    void continueAndBackWalkTheFirstThreeSteps();
    void finishSetupTrimsTheName_data();
    void finishSetupTrimsTheName();
    void finishSetupRecordsTheNameBeforeTheStep();
    void skipSetupLeavesForTheReminder_data();
    void skipSetupLeavesForTheReminder();
    void skipSetupOnReadyChangesNothing();
    void everyAssignmentNotifies();
    void footer_data();
    void footer();
};

void TestOnboardingFlowModel::rawValues()
{
    QList<int> values;
    // Going through all() must give the raw values 0 to 4 in order, and each value must read back
    // to its own step.
    for (Step step : OnboardingSteps::all()) {
        values << OnboardingSteps::rawValue(step);
        QCOMPARE(OnboardingSteps::fromRawValue(OnboardingSteps::rawValue(step)), step);
    }
    QCOMPARE(values, QList<int>({0, 1, 2, 3, 4}));
    // Values outside 0 to 4, down to the most negative int, give no step rather than a clamped
    // one.
    QCOMPARE(OnboardingSteps::fromRawValue(5), std::nullopt);
    QCOMPARE(OnboardingSteps::fromRawValue(-1), std::nullopt);
    QCOMPARE(OnboardingSteps::fromRawValue(std::numeric_limits<int>::min()), std::nullopt);

    OnboardingFlowModel model;
    // A fresh model starts on welcome with no project name.
    QCOMPARE(model.step(), Step::welcome);
    QCOMPARE(model.configuredProjectName(), std::nullopt);
}

void TestOnboardingFlowModel::derivedValuesFollowTheStep_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("progressIndex"); // -1: none
    QTest::addColumn<bool>("showsBackButton");
    QTest::newRow("welcome") << Step::welcome << 0 << false;
    QTest::newRow("workflow") << Step::workflow << 1 << true;
    QTest::newRow("setup") << Step::setup << 2 << true;
    // Ready and the reminder lie outside the three-step progress, so they have no index and no
    // back button.
    QTest::newRow("ready") << Step::ready << -1 << false;
    QTest::newRow("menuBarReminder") << Step::menuBarReminder << -1 << false;
}

void TestOnboardingFlowModel::derivedValuesFollowTheStep()
{
    QFETCH(Step, step);
    QFETCH(int, progressIndex);
    QFETCH(bool, showsBackButton);
    OnboardingFlowModel model;
    modelOn(model, step);
    // The table's -1 stands for an empty optional.
    QCOMPARE(model.progressIndex(),
             progressIndex < 0 ? std::nullopt : std::optional<int>(progressIndex));
    QCOMPARE(model.showsBackButton(), showsBackButton);
}

void TestOnboardingFlowModel::continueAndBackWalkTheFirstThreeSteps_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<Step>("forward");
    QTest::addColumn<Step>("back");
    // Back from welcome stays on welcome: both moves stop at the ends instead of wrapping around.
    QTest::newRow("welcome") << Step::welcome << Step::workflow << Step::welcome;
    QTest::newRow("workflow") << Step::workflow << Step::setup << Step::welcome;
    // Setup goes forward only by saving.
    QTest::newRow("setup") << Step::setup << Step::setup << Step::workflow;
    // Neither move leaves ready or the reminder.
    QTest::newRow("ready") << Step::ready << Step::ready << Step::ready;
    QTest::newRow("menuBarReminder")
            << Step::menuBarReminder << Step::menuBarReminder << Step::menuBarReminder;
}

void TestOnboardingFlowModel::continueAndBackWalkTheFirstThreeSteps()
{
    QFETCH(Step, step);
    QFETCH(Step, forward);
    QFETCH(Step, back);
    QCOMPARE(OnboardingSteps::forward(step), forward);
    QCOMPARE(OnboardingSteps::back(step), back);
}

void TestOnboardingFlowModel::finishSetupTrimsTheName_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("recorded");
    QTest::newRow("plain") << "App — iPhone 16"
                           << "App — iPhone 16";
    // Only the outer whitespace is trimmed, including the line break; the double space inside the
    // name stays.
    QTest::newRow("spaces and a trailing line break, inner spaces kept") << "  My  App \n"
                                                                         << "My  App";
    // A name that is empty after trimming is recorded as the default "Your project".
    QTest::newRow("empty") << ""
                           << "Your project";
    QTest::newRow("only spaces and line breaks") << " \n\t \r\n "
                                                 << "Your project";
}

void TestOnboardingFlowModel::finishSetupTrimsTheName()
{
    QFETCH(QString, given);
    QFETCH(QString, recorded);
    OnboardingFlowModel model;
    // Finishing setup moves to ready whatever name is given.
    modelOn(model, Step::setup)->finishSetup(given);
    QCOMPARE(model.step(), Step::ready);
    QCOMPARE(model.configuredProjectName(), recorded);
}

void TestOnboardingFlowModel::finishSetupRecordsTheNameBeforeTheStep()
{
    OnboardingFlowModel model;
    model.setStep(Step::setup);
    std::optional<QString> nameWhenTheStepChanged;
    // The name is read inside the step signal, so finishSetup must store the name before it
    // changes the step; otherwise listeners to the step would see the old name.
    connect(&model, &OnboardingFlowModel::stepChanged, &model, [&] {
        nameWhenTheStepChanged = model.configuredProjectName();
    });
    model.finishSetup(QStringLiteral("Alpha"));
    QCOMPARE(nameWhenTheStepChanged, QStringLiteral("Alpha"));
}

void TestOnboardingFlowModel::skipSetupLeavesForTheReminder_data()
{
    QTest::addColumn<Step>("step");
    QTest::newRow("welcome") << Step::welcome;
    QTest::newRow("workflow") << Step::workflow;
    QTest::newRow("setup") << Step::setup;
    // Skipping while already on the reminder is allowed and assigns the reminder again.
    QTest::newRow("menuBarReminder, again") << Step::menuBarReminder;
}

void TestOnboardingFlowModel::skipSetupLeavesForTheReminder()
{
    QFETCH(Step, step);
    OnboardingFlowModel model;
    // A stale name set before skipping shows that skipping clears it.
    model.setConfiguredProjectName(QStringLiteral("Stale"));
    model.setStep(step);
    // The spies are attached after the setup, so they count only what skipSetup emits.
    QSignalSpy steps(&model, &OnboardingFlowModel::stepChanged);
    QSignalSpy names(&model, &OnboardingFlowModel::configuredProjectNameChanged);
    model.skipSetup();
    QCOMPARE(model.step(), Step::menuBarReminder);
    QCOMPARE(model.configuredProjectName(), std::nullopt);
    // Also when nothing changes: the reminder is assigned again.
    QCOMPARE(steps.count(), 1);
    QCOMPARE(names.count(), 1);
}

// Once setup is finished, skipping is ignored: neither the step, the name nor any signal changes.
void TestOnboardingFlowModel::skipSetupOnReadyChangesNothing()
{
    OnboardingFlowModel model;
    model.setStep(Step::setup);
    model.finishSetup(QStringLiteral("Alpha"));
    QSignalSpy steps(&model, &OnboardingFlowModel::stepChanged);
    QSignalSpy names(&model, &OnboardingFlowModel::configuredProjectNameChanged);
    model.skipSetup();
    QCOMPARE(model.step(), Step::ready);
    QCOMPARE(model.configuredProjectName(), QStringLiteral("Alpha"));
    QCOMPARE(steps.count(), 0);
    QCOMPARE(names.count(), 0);
}

void TestOnboardingFlowModel::everyAssignmentNotifies()
{
    OnboardingFlowModel model;
    QSignalSpy steps(&model, &OnboardingFlowModel::stepChanged);
    QSignalSpy names(&model, &OnboardingFlowModel::configuredProjectNameChanged);
    // The setters emit on every assignment, even of the value already held: welcome set twice on a
    // fresh model gives two signals, and the empty name set again gives one.
    model.setStep(Step::welcome);
    model.setStep(Step::welcome);
    model.setConfiguredProjectName(std::nullopt);
    QCOMPARE(steps.count(), 2);
    QCOMPARE(names.count(), 1);
}

void TestOnboardingFlowModel::footer_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<bool>("canSave");
    QTest::addColumn<bool>("back");
    QTest::addColumn<bool>("skip");
    QTest::addColumn<QString>("dots");
    QTest::addColumn<QString>("primary");
    QTest::addColumn<bool>("enabled");
    // The columns are: whether setup can be saved, whether back and skip show, the progress text,
    // the primary title, and whether the primary button is enabled.
    QTest::newRow("welcome") << Step::welcome << false << false << true << "Onboarding step 1 of 3"
                             << "Continue" << true;
    QTest::newRow("workflow") << Step::workflow << false << true << true << "Onboarding step 2 of 3"
                              << "Set Up a Project" << true;
    // On setup, only canSave decides whether the primary button is enabled.
    QTest::newRow("setup, cannot save")
            << Step::setup << false << true << true << "Onboarding step 3 of 3"
            << "Save & Continue" << false;
    QTest::newRow("setup, can save")
            << Step::setup << true << true << true << "Onboarding step 3 of 3"
            << "Save & Continue" << true;
    // Steps outside the progress get an empty progress description and neither a back nor a skip
    // button.
    QTest::newRow("ready") << Step::ready << false << false << false << ""
                           << "Start Using Quillstem" << true;
    QTest::newRow("menuBarReminder") << Step::menuBarReminder << false << false << false << ""
                                     << "Keep Quillstem in the Panel" << true;
}

void TestOnboardingFlowModel::footer()
{
    QFETCH(Step, step);
    QFETCH(bool, canSave);
    const OnboardingFooter footer = OnboardingFooter::forStep(step, canSave);
    // QTEST compares against the current row's column of the given name, so these expectations are
    // read from the table rather than fetched.
    QTEST(footer.showsBackButton, "back");
    QTEST(footer.showsSkipButton, "skip");
    QTEST(footer.progressDescription(), "dots");
    QTEST(footer.primaryTitle, "primary");
    QTEST(footer.isPrimaryEnabled, "enabled");
    OnboardingFlowModel model;
    model.setStep(step);
    // The footer's index and back button must equal the model's for the same step, so the two
    // derivations cannot drift apart.
    QCOMPARE(footer.progressIndex, model.progressIndex());
    QCOMPARE(footer.showsBackButton, model.showsBackButton());
}

QS_REGISTER_TEST(TestOnboardingFlowModel);
#include "tst_OnboardingFlowModel.moc"
