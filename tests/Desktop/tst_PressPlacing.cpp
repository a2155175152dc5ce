/*
 * Checks that PressLanding::place finds where a pointer press was made, one table row per case.
 * Each row gives the press time, the pointer's kept way as time and place entries, the times of
 * the button events, the pointer's place now and the expected answer. It also gives the count of
 * same-millisecond button events before the press. The test method only feeds these values to
 * place and compares the returned optional point, so every case lives in the data table.
 */
#include "App/PressLanding.h"
#include "support/TestMain.h"

#include <QTest>

#include <optional>

using PlacingWay = PressLanding::Way;
using ButtonTimes = QList<DesktopFacts::Time>;

// QTest::addColumn and QFETCH need these types registered with the meta-type system, or the table
// will not compile.
Q_DECLARE_METATYPE(PlacingWay)
Q_DECLARE_METATYPE(std::optional<QPoint>)

// Where a press was made, from the pointer's way as the X server kept it: each move leaves where
// the pointer was before it, and each button event an entry of its own at the corner, which holds
// no place. The press is at 1000 ms throughout unless a row says otherwise.
class TestPressPlacing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aPressIsPlacedWhereItWasMade_data();
    void aPressIsPlacedWhereItWasMade();
};

void TestPressPlacing::aPressIsPlacedWhereItWasMade_data()
{
    QTest::addColumn<DesktopFacts::Time>("pressTime");
    QTest::addColumn<PlacingWay>("way");
    QTest::addColumn<ButtonTimes>("buttonTimes");
    QTest::addColumn<std::optional<QPoint>>("pointerNow");
    // The expected result, where an empty optional means that no place can be given for the press.
    QTest::addColumn<std::optional<QPoint>>("placed");
    // How many button events of the press's millisecond came before it.
    QTest::addColumn<int>("ordinal");

    const QPoint titleBar(300, 40);
    const QPoint corner(0, 0);
    const std::optional<QPoint> unknown;
    // Returns the QTestData so a row's values chain with <<, the same as a bare QTest::newRow.
    const auto row = [](const char *name) -> QTestData & {
        return QTest::newRow(name);
    };

    // The 950 entry holds (290,40), where the pointer was before a later move. No move entry
    // follows the press, so the expected place is the pointer's place now, titleBar.
    row("a hand's click read after its release, button entries before and after")
            << DesktopFacts::Time(1000)
            << PlacingWay{{{900, corner}, {950, {290, 40}}, {1000, corner}, {1100, corner}}}
            << ButtonTimes{900, 920, 1000, 1100} << std::optional(titleBar)
            << std::optional(titleBar) << 0;
    row("a script's click, its release in the press's millisecond")
            << DesktopFacts::Time(1000) << PlacingWay{{{1000, corner}, {1000, corner}}}
            << ButtonTimes{1000} << std::optional(titleBar) << std::optional(titleBar) << 0;
    row("the release read before the press")
            << DesktopFacts::Time(1000) << PlacingWay{{{1000, corner}, {1080, corner}}}
            << ButtonTimes{1080, 1000} << std::optional(titleBar) << std::optional(titleBar) << 0;
    // The 1250 entry is not a button time, so it is the first move after the press and records
    // titleBar. That wins over the pointer's place now, (302,40).
    row("moved on after the release")
            << DesktopFacts::Time(1000)
            << PlacingWay{{{1000, corner}, {1100, corner}, {1250, titleBar}, {1260, {301, 40}}}}
            << ButtonTimes{1000, 1100} << std::optional(QPoint(302, 40)) << std::optional(titleBar)
            << 0;
    row("a move in the press's millisecond, after the press")
            << DesktopFacts::Time(1000) << PlacingWay{{{1000, corner}, {1000, titleBar}}}
            << ButtonTimes{1000} << std::optional(QPoint(310, 40)) << std::optional(titleBar) << 0;
    row("a move in the press's millisecond, before the press")
            << DesktopFacts::Time(1000) << PlacingWay{{{1000, {280, 40}}, {1000, corner}}}
            << ButtonTimes{1000} << std::optional(titleBar) << std::optional(titleBar) << 0;
    // The 1200 entry is not among the button times, so it is a move and its corner is a real
    // place, not a button entry's.
    row("pressed in the corner itself, then moved out of it")
            << DesktopFacts::Time(1000)
            << PlacingWay{{{1000, corner}, {1100, corner}, {1200, corner}}}
            << ButtonTimes{1000, 1100} << std::optional(QPoint(5, 5)) << std::optional(corner) << 0;
    row("no way kept") << DesktopFacts::Time(1000) << PlacingWay{} << ButtonTimes{1000}
                       << std::optional(titleBar) << std::optional(titleBar) << 0;
    row("no way kept, the pointer on another screen")
            << DesktopFacts::Time(1000) << PlacingWay{} << ButtonTimes{1000} << unknown << unknown
            << 0;
    // The way's true flag and an oldest entry at 1200, after the press at 1000, leave no place,
    // even with the pointer's place known.
    row("the way no longer reaches back to the press")
            << DesktopFacts::Time(1000) << PlacingWay{{{1200, titleBar}, {1300, {310, 40}}}, true}
            << ButtonTimes{1000} << std::optional(QPoint(320, 40)) << unknown << 0;
    // The 900 entry is before the press, so the expected place comes from the first entry after
    // it, at 1200.
    row("the press's own entry dropped, an older one kept")
            << DesktopFacts::Time(1000) << PlacingWay{{{900, {100, 100}}, {1200, titleBar}}, true}
            << ButtonTimes{1000} << std::optional(QPoint(320, 40)) << std::optional(titleBar) << 0;
    // 0x10 is 32 ms after 0xFFFFFFF0 once the clock wraps, so the move entry at 0x20 follows the
    // press and gives titleBar.
    row("the server's clock wrapped between the press and the move")
            << DesktopFacts::Time(0xFFFFFFF0)
            << PlacingWay{{{0xFFFFFFF0, corner}, {0x10, corner}, {0x20, titleBar}}}
            << ButtonTimes{0xFFFFFFF0, 0x10} << std::optional(QPoint(301, 40))
            << std::optional(titleBar) << 0;
    // A click made just after another: its motion and press come in the millisecond of the other's
    // release.
    row("the release of a click just before it in the press's millisecond")
            << DesktopFacts::Time(1000)
            << PlacingWay{{{900, corner}, {1000, corner}, {1000, {80, 97}}, {1000, corner}}}
            << ButtonTimes{900, 1000, 1000} << std::optional(titleBar) << std::optional(titleBar)
            << 1;
    // For the press at 900, the entry at 1000 that is not a button event is the first move after
    // it, so (80,97) is expected.
    row("the click just before it, placed by the same way")
            << DesktopFacts::Time(900)
            << PlacingWay{{{900, corner}, {1000, corner}, {1000, {80, 97}}, {1000, corner}}}
            << ButtonTimes{900, 1000, 1000} << std::optional(titleBar)
            << std::optional(QPoint(80, 97)) << 0;
}

void TestPressPlacing::aPressIsPlacedWhereItWasMade()
{
    QFETCH(DesktopFacts::Time, pressTime);
    QFETCH(PlacingWay, way);
    QFETCH(ButtonTimes, buttonTimes);
    QFETCH(std::optional<QPoint>, pointerNow);
    QFETCH(std::optional<QPoint>, placed);
    QFETCH(int, ordinal);
    QCOMPARE(PressLanding::place(pressTime, way, buttonTimes, pointerNow, ordinal), placed);
}

QS_REGISTER_TEST(TestPressPlacing);
#include "tst_PressPlacing.moc"
