#include "WidgetKit/KeysIgnoredAtFirst.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <chrono>

// An alert that comes while the user types elsewhere drops the keys of its first moments with the
// keyboard, whatever they would press (the default button, the focused one, the escape one), and
// acts on keys once that time has passed; clicks act at once. Time is the test's: the guard's
// clock is read only as keys come.
class TestKeysIgnoredAtFirst : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysOfTheFirstMomentsAreDropped_data();
    void keysOfTheFirstMomentsAreDropped();
    void aClickActsAtOnce();
};

namespace {

using namespace std::chrono_literals;

// A question with a default button and a Cancel that Escape presses, guarded for a second by a
// clock the test moves.
struct GuardedQuestion
{
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    QMessageBox box;
    QPushButton *answer;
    QPushButton *cancel;
    KeysIgnoredAtFirst *guard;

    GuardedQuestion()
        : answer(box.addButton(QStringLiteral("Build and Run"), QMessageBox::AcceptRole))
        , cancel(box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole))
        , guard(new KeysIgnoredAtFirst(&box, 1s, [this] { return now; }))
    {
        box.setText(QStringLiteral("Run code from SampleApp?"));
        box.setDefaultButton(answer);
        box.setEscapeButton(cancel);
    }

    // Up and with the keyboard; true once it has it.
    [[nodiscard]] bool ask()
    {
        box.open();
        return QTest::qWaitForWindowActive(&box);
    }

    bool answered() const { return !box.isVisible() && box.clickedButton(); }
};

} // namespace

void TestKeysIgnoredAtFirst::keysOfTheFirstMomentsAreDropped_data()
{
    QTest::addColumn<std::chrono::milliseconds>("shownAfter"); // since the guard was made
    QTest::addColumn<std::chrono::milliseconds>("typedAfter"); // since it got the keyboard
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("onCancel"); // the keyboard's focus moved to Cancel first
    QTest::addColumn<QString>("pressed"); // the button the key pressed, empty for none

    QTest::newRow("Return at once") << 0ms << 0ms << int(Qt::Key_Return) << false << QString();
    QTest::newRow("Return just before the second ends")
            << 0ms << 999ms << int(Qt::Key_Return) << false << QString();
    QTest::newRow("a Space on the focused button at once")
            << 0ms << 0ms << int(Qt::Key_Space) << true << QString();
    QTest::newRow("Escape at once") << 0ms << 0ms << int(Qt::Key_Escape) << false << QString();
    QTest::newRow("the second counts from the keyboard, not from when it was made")
            << 5000ms << 0ms << int(Qt::Key_Return) << false << QString();
    QTest::newRow("Return once the second has passed")
            << 0ms << 1000ms << int(Qt::Key_Return) << false << u"Build and Run"_qs;
    QTest::newRow("a Space on the focused button once the second has passed")
            << 0ms << 1000ms << int(Qt::Key_Space) << true << u"Cancel"_qs;
    QTest::newRow("Escape once the second has passed")
            << 0ms << 1000ms << int(Qt::Key_Escape) << false << u"Cancel"_qs;
}

void TestKeysIgnoredAtFirst::keysOfTheFirstMomentsAreDropped()
{
    QFETCH(std::chrono::milliseconds, shownAfter);
    QFETCH(std::chrono::milliseconds, typedAfter);
    QFETCH(int, key);
    QFETCH(bool, onCancel);
    QFETCH(QString, pressed);

    GuardedQuestion question;
    QCOMPARE(question.guard->duration(), 1000ms);
    question.now += shownAfter;
    QVERIFY(question.ask());
    if (onCancel)
        question.cancel->setFocus();
    question.now += typedAfter;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));

    QCOMPARE(question.answered(), !pressed.isEmpty());
    if (question.answered())
        QCOMPARE(question.box.clickedButton()->text(), pressed);
    if (!question.answered()) {
        // Still there for the user, who answers when they have read it.
        question.now += 1s;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QVERIFY(question.answered());
    }
}

void TestKeysIgnoredAtFirst::aClickActsAtOnce()
{
    GuardedQuestion question;
    QVERIFY(question.ask());
    QTest::mouseClick(question.cancel, Qt::LeftButton);
    QVERIFY(question.answered());
    QCOMPARE(question.box.clickedButton(), question.cancel);
}

QS_REGISTER_TEST(TestKeysIgnoredAtFirst);
#include "tst_KeysIgnoredAtFirst.moc"
