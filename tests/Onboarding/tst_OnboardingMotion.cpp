/*
 * Tests the onboarding animation curves as pure functions of elapsed seconds: the pipeline stages
 * that light up in turn and repeat every cycle, the three ripple rings, the floating icon, the
 * menu bar highlight pulse, spring progress and settling, and the reduce-motion switch read from
 * the environment. Each function is sampled at chosen times and compared with expected numbers, so
 * no test waits on a timer. Under reduced motion the pipeline, the icon and the highlight return
 * fixed values.
 */
#include "ViewModels/Onboarding/OnboardingMotion.h"
#include "ViewModels/Onboarding/PipelineStageActivity.h"
#include "ViewModels/Onboarding/RippleRing.h"
#include "ViewModels/Onboarding/SpringMotion.h"
#include "support/TestMain.h"

#include <QTest>

namespace {

bool near(double value, double expected)
{
    // Allows for rounding in values built by floating-point arithmetic, which exact comparison
    // would reject.
    return std::abs(value - expected) < 1e-9;
}

QList<int> activeStages(double elapsed)
{
    // Lists, in ascending order, the stages that are active at the given time with motion on.
    QList<int> stages;
    for (int stage = 0; stage < PipelineStageActivity::stageCount; ++stage) {
        if (PipelineStageActivity::at(stage, elapsed, false).isActive)
            stages << stage;
    }
    return stages;
}

} // namespace

class TestOnboardingMotion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pipelineCycleLength();
    void pipelineAtTheStart();
    void pipelineAtFullPulse();
    void pipelineStagesTakeTurns_data();
    void pipelineStagesTakeTurns();
    void pipelineIsStillUnderReducedMotion();
    void ripplesStartOneAfterAnother_data();
    void ripplesStartOneAfterAnother();
    void rippleGrowsFadesAndStartsAgain();
    void stillRipple();
    void iconFloatsUpAndDown_data();
    void iconFloatsUpAndDown();
    void menuBarHighlightPulses_data();
    void menuBarHighlightPulses();
    void springs_data();
    void springs();
    void reduceMotionComesFromTheEnvironment_data();
    void reduceMotionComesFromTheEnvironment();
};

void TestOnboardingMotion::pipelineCycleLength()
{
    // The expected value is a double just under 7.9, and the second check keeps a literal 7.9 from
    // passing; rows near the end of the cycle depend on this.
    QCOMPARE(PipelineStageActivity::cycleLength, 7.899999999999999);
    QVERIFY(PipelineStageActivity::cycleLength != 7.9);
}

void TestOnboardingMotion::pipelineAtTheStart()
{
    const PipelineStageActivity first = PipelineStageActivity::at(0, 0, false);
    QVERIFY(first.isActive);
    QCOMPARE(first.progress, 0.0);
    QCOMPARE(first.pulse, 0.0);
    // At zero pulse the halo keeps its 1.04 base scale but has no opacity.
    QCOMPARE(first.haloScale(), 1.04);
    QCOMPARE(first.haloOpacity, 0.0);
    // Only the first stage is active at the start; the others equal the default, idle value.
    for (int stage = 1; stage < 4; ++stage)
        QCOMPARE(PipelineStageActivity::at(stage, 0, false), PipelineStageActivity());
    // A clock that went back counts as the start.
    QCOMPARE(PipelineStageActivity::at(0, -3, false), first);
}

void TestOnboardingMotion::pipelineAtFullPulse()
{
    const PipelineStageActivity first = PipelineStageActivity::at(0, 1.3, false);
    // At 1.3 s the first stage is at full pulse: its halo scale adds 0.11 to the 1.04 base, and
    // its halo opacity is 0.8 of 0.18.
    QVERIFY(near(first.pulse, 1));
    QVERIFY(near(first.tintOpacity(), 0.11));
    QVERIFY(near(first.borderOpacity(), 0.24));
    QVERIFY(near(first.shadowOpacity(), 0.12));
    QVERIFY(near(first.shadowRadius(), 7));
    QVERIFY(near(first.shadowOffset(), 2));
    QVERIFY(near(first.symbolOpacity(), 0.74));
    QVERIFY(near(first.haloScale(), 1.04 + 0.11));
    QVERIFY(near(first.haloOpacity, 0.8 * 0.18));
    QVERIFY(!PipelineStageActivity::at(1, 1.3, false).isActive);

    // An idle stage shows the plain plate.
    const PipelineStageActivity idle = PipelineStageActivity::at(3, 1.3, false);
    // An idle stage keeps a 0.06 border but has no tint or halo.
    QCOMPARE(idle.tintOpacity(), 0.0);
    QCOMPARE(idle.borderOpacity(), 0.06);
    QCOMPARE(idle.haloOpacity, 0.0);
}

void TestOnboardingMotion::pipelineStagesTakeTurns_data()
{
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<QList<int>>("active");
    QTest::newRow("1.3 s: the first alone") << 1.3 << QList<int>{0};
    // Between 1.4 and 2.0 s two stages overlap, and from 6.81 s to the cycle's end none is active,
    // so each cycle ends with a rest.
    QTest::newRow("1.4 s: the second starts") << 1.4 << QList<int>{0, 1};
    QTest::newRow("2.0 s: the first two together") << 2.0 << QList<int>{0, 1};
    QTest::newRow("2.7 s: the first has ended") << 2.7 << QList<int>{1};
    QTest::newRow("5.0 s: the third and fourth") << 5.0 << QList<int>{2, 3};
    QTest::newRow("6.75 s: the fourth near its end") << 6.75 << QList<int>{3};
    QTest::newRow("6.81 s: the fourth has ended") << 6.81 << QList<int>{};
    QTest::newRow("7.0 s: all rest") << 7.0 << QList<int>{};
    // 7.9 lies just past the cycle length, so it falls at the start of the next cycle, where only
    // the first stage is active.
    QTest::newRow("7.9 s: the first again") << 7.9 << QList<int>{0};
    QTest::newRow("one cycle and 2.0 s")
            << PipelineStageActivity::cycleLength + 2.0 << QList<int>{0, 1};
    // Time is folded into one cycle, so a thousand cycles plus 7.2 s lands in the rest.
    QTest::newRow("a thousand cycles in, resting")
            << 1000 * 7.899999999999999 + 7.2 << QList<int>{};
}

void TestOnboardingMotion::pipelineStagesTakeTurns()
{
    QFETCH(double, elapsed);
    QFETCH(QList<int>, active);
    QCOMPARE(activeStages(elapsed), active);
}

void TestOnboardingMotion::pipelineIsStillUnderReducedMotion()
{
    for (double elapsed : {0.0, 1.3, 2.0, 5.0}) {
        for (int stage = 0; stage < 4; ++stage)
            QCOMPARE(PipelineStageActivity::at(stage, elapsed, true), PipelineStageActivity());
    }
    // Stage indices outside the pipeline, 4 and -1, give the idle default.
    QCOMPARE(PipelineStageActivity::at(4, 5.6, false), PipelineStageActivity());
    QCOMPARE(PipelineStageActivity::at(-1, 0, false), PipelineStageActivity());
}

void TestOnboardingMotion::ripplesStartOneAfterAnother_data()
{
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<QList<int>>("rings");
    QTest::newRow("at the start") << 0.0 << QList<int>{0};
    QTest::newRow("a clock that went back") << -5.0 << QList<int>{0};
    QTest::newRow("just before 0.55 s") << 0.5499 << QList<int>{0};
    // Ring k joins at k times 0.55 s, up to three rings; times before 0 count as 0.
    QTest::newRow("0.55 s") << 0.55 << QList<int>{0, 1};
    QTest::newRow("just before 1.1 s") << 1.0999 << QList<int>{0, 1};
    QTest::newRow("1.1 s") << 1.1 << QList<int>{0, 1, 2};
    QTest::newRow("an hour in") << 3600.0 << QList<int>{0, 1, 2};
}

void TestOnboardingMotion::ripplesStartOneAfterAnother()
{
    QFETCH(double, elapsed);
    QFETCH(QList<int>, rings);
    QList<int> drawn;
    // 96 is the size that the ring diameters scale from.
    for (const RippleRing &ring : RippleRing::at(elapsed, 96))
        drawn << ring.index;
    QCOMPARE(drawn, rings);
}

void TestOnboardingMotion::rippleGrowsFadesAndStartsAgain()
{
    const double size = 96;
    // Diameters scale from 1.18 times the size, and a ring starts at 0.88 of that with a layer
    // opacity of 0.55.
    const double base = 1.18 * size;
    const RippleRing start = RippleRing::at(0, size).first();
    QVERIFY(near(start.diameter, 0.88 * base));
    QVERIFY(near(start.layerOpacity, 0.55));

    // At 1.2 s, half of the 2.4 s period, the diameter has grown by 0.35 of the base and the
    // opacity has halved to 0.275.
    const RippleRing halfway = RippleRing::at(1.2, size).first();
    QVERIFY(near(halfway.diameter, (0.88 + 0.35) * base));
    QVERIFY(near(halfway.layerOpacity, 0.275));

    const RippleRing late = RippleRing::at(2.39, size).first();
    QVERIFY(late.diameter > 1.85 * size);
    QVERIFY(late.layerOpacity < 0.01);

    // At a multiple of the period the ring is back at its smallest, at full layer opacity.
    const RippleRing again = RippleRing::at(2.4, size).first();
    QVERIFY(near(again.diameter, 0.88 * base));
    QVERIFY(near(again.layerOpacity, 0.55));

    // Ring 1 is where ring 0 was 0.55 s earlier.
    QVERIFY(near(RippleRing::at(1.5, size).at(1).diameter,
                 RippleRing::at(0.95, size).first().diameter));
}

void TestOnboardingMotion::stillRipple()
{
    // The still ring is 1.08 times the 1.18-times base, and the field factor is 1.9, giving 182.4
    // for a size of 96.
    QVERIFY(near(RippleRing::stillDiameter(96), 1.18 * 96 * 1.08));
    QCOMPARE(RippleRing::stillStrokeOpacity, 0.28);
    QVERIFY(near(RippleRing::fieldFactor * 96, 182.4));
}

void TestOnboardingMotion::iconFloatsUpAndDown_data()
{
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<double>("offset");
    // The icon moves between +3, down, and -3, up, with a 1.8 s half period: down at 0 s, centred
    // at 0.9 s, up at 1.8 s, down again at 3.6 s.
    QTest::newRow("start: down") << 0.0 << false << 3.0;
    QTest::newRow("halfway up") << 0.9 << false << 0.0;
    QTest::newRow("1.8 s: up") << 1.8 << false << -3.0;
    QTest::newRow("3.6 s: down again") << 3.6 << false << 3.0;
    QTest::newRow("5.4 s: up again") << 5.4 << false << -3.0;
    QTest::newRow("reduced motion rests") << 1.8 << true << 0.0;
}

void TestOnboardingMotion::iconFloatsUpAndDown()
{
    QFETCH(double, elapsed);
    QFETCH(bool, reduceMotion);
    QFETCH(double, offset);
    QVERIFY2(std::abs(OnboardingMotion::floatOffset(elapsed, reduceMotion) - offset) < 1e-6,
             qPrintable(QString::number(OnboardingMotion::floatOffset(elapsed, reduceMotion))));
    // Eased: slow at the turns, fast in the middle.
    if (!reduceMotion) {
        // Two equal 0.18 s spans are compared, one leaving the turn at 0 s and one crossing the
        // centre at 0.9 s; a linear float would move the same distance in both.
        const double early = 3 - OnboardingMotion::floatOffset(0.18, false);
        const double middle = OnboardingMotion::floatOffset(0.81, false)
                - OnboardingMotion::floatOffset(0.99, false);
        QVERIFY(early < middle);
    }
}

void TestOnboardingMotion::menuBarHighlightPulses_data()
{
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<double>("highlight");
    QTest::newRow("plain at first") << 0.0 << false << 0.0;
    // The highlight rises from 0 to 1 by 1.1 s and falls back to 0 by 2.2 s, so 1.65 s is halfway
    // down at 0.5; under reduced motion it stays at 1.
    QTest::newRow("highlighted at 1.1 s") << 1.1 << false << 1.0;
    QTest::newRow("plain at 2.2 s") << 2.2 << false << 0.0;
    QTest::newRow("halfway back") << 1.65 << false << 0.5;
    QTest::newRow("reduced motion: highlighted") << 0.0 << true << 1.0;
    QTest::newRow("reduced motion, later") << 2.2 << true << 1.0;
}

void TestOnboardingMotion::menuBarHighlightPulses()
{
    QFETCH(double, elapsed);
    QFETCH(bool, reduceMotion);
    QFETCH(double, highlight);
    QVERIFY(std::abs(OnboardingMotion::menuBarHighlight(elapsed, reduceMotion) - highlight) < 1e-6);
}

void TestOnboardingMotion::springs_data()
{
    QTest::addColumn<double>("response");
    QTest::addColumn<double>("damping");
    QTest::addColumn<bool>("overshoots");
    // Damping below 1 overshoots; a damping of exactly 1 must not pass 1 by more than the 0.0005
    // allowed.
    QTest::newRow("page change") << 0.34 << 0.85 << true;
    QTest::newRow("ready badge") << 0.5 << 0.67 << true;
    QTest::newRow("critically damped") << 0.3 << 1.0 << false;
}

void TestOnboardingMotion::springs()
{
    QFETCH(double, response);
    QFETCH(double, damping);
    QFETCH(bool, overshoots);
    const SpringMotion spring{response, damping};
    // Progress is 0 at time 0 and before it.
    QCOMPARE(spring.progress(0), 0.0);
    QCOMPARE(spring.progress(-1), 0.0);
    const double settled = spring.settlingDuration();
    // The settling time must lie between half the response and four times the response.
    QVERIFY2(settled > response / 2 && settled < 4 * response,
             qPrintable(QString::number(settled)));
    double highest = 0;
    // Sampled every millisecond up to three settling times: from the settling time on, progress
    // stays within 0.001 of 1, and the highest sample decides whether the spring overshot.
    for (double t = 0; t < 3 * settled; t += 0.001) {
        highest = std::max(highest, spring.progress(t));
        if (t >= settled)
            QVERIFY2(std::abs(spring.progress(t) - 1) < 0.001, qPrintable(QString::number(t)));
    }
    QCOMPARE(highest > 1.0005, overshoots);
    // After a quarter of the response the spring has covered more than 0.2 of the way.
    QVERIFY(spring.progress(response / 4) > 0.2);
}

void TestOnboardingMotion::reduceMotionComesFromTheEnvironment_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("reduces");
    // Unset and "0" keep motion on, while both "1" and "yes" reduce it.
    QTest::newRow("unset") << QByteArray() << false;
    QTest::newRow("0") << QByteArray("0") << false;
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("yes") << QByteArray("yes") << true;
}

void TestOnboardingMotion::reduceMotionComesFromTheEnvironment()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, reduces);
    // The prior value, and whether the variable was set at all, are saved and restored before the
    // comparison, because a failing QCOMPARE returns from the test and would otherwise leave the
    // environment changed for later tests.
    const QByteArray before = qgetenv(OnboardingMotion::reduceMotionVariable);
    const bool wasSet = qEnvironmentVariableIsSet(OnboardingMotion::reduceMotionVariable);
    if (value.isNull())
        qunsetenv(OnboardingMotion::reduceMotionVariable);
    else
        qputenv(OnboardingMotion::reduceMotionVariable, value);
    const bool result = OnboardingMotion::reducesMotionFromEnvironment();
    if (wasSet)
        qputenv(OnboardingMotion::reduceMotionVariable, before);
    else
        qunsetenv(OnboardingMotion::reduceMotionVariable);
    QCOMPARE(result, reduces);
}

QS_REGISTER_TEST(TestOnboardingMotion);
#include "tst_OnboardingMotion.moc"
