#include "WidgetKit/KeyboardRouter.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

// A question that came unasked drops every key until the user clicks it, whatever the keys would
// press (the default button, the focused one, the escape one, its "don't ask again" box), and acts
// on keys at once from that click on; clicks on its buttons act at once.
class TestKeysWaitForAClick : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysWaitForAClick_data();
    void keysWaitForAClick();
    void aClickOnAButtonActsAtOnce();
};

namespace {

// A question with a default button, a Cancel that Escape presses and a box to tick, keys held
// until it is clicked.
struct GuardedQuestion
{
    QMessageBox box;
    QPushButton *answer;
    QPushButton *cancel;
    QCheckBox *forGood;

    GuardedQuestion()
        : answer(box.addButton(QStringLiteral("Build and Run"), QMessageBox::AcceptRole))
        , cancel(box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole))
        , forGood(new QCheckBox(QStringLiteral("Trust this project and don\u2019t ask again")))
    {
        box.setText(QStringLiteral("Run code from SampleApp?"));
        box.setDefaultButton(answer);
        box.setEscapeButton(cancel);
        box.setCheckBox(forGood);
    }

    // Up and with the keyboard, as a window manager may give it; true once it has it.
    [[nodiscard]] bool ask()
    {
        KeyboardRouter::instance()->prepareModal(&box, KeyboardRouter::Summons::unprompted);
        box.open();
        return QTest::qWaitForWindowActive(&box);
    }

    void type(const QString &keys)
    {
        for (const QChar key : keys) {
            const Qt::Key code = key == u'\r' ? Qt::Key_Return
                    : key == u'\t'            ? Qt::Key_Tab
                    : key == u'\x1b'          ? Qt::Key_Escape
                                              : Qt::Key_Space;
            QTest::keyClick(QApplication::focusWidget(), code);
        }
    }

    bool answered() const { return !box.isVisible() && box.clickedButton(); }
    bool keysAct() const { return KeyboardRouter::instance()->keysAct(&box); }
};

} // namespace

void TestKeysWaitForAClick::keysWaitForAClick_data()
{
    QTest::addColumn<QString>("keys"); // "\r" Return, "\t" Tab, "\x1b" Escape, " " Space
    QTest::addColumn<QString>("pressed"); // the button the keys press once clicked
    QTest::addColumn<bool>("ticked"); // and whether they tick the box then

    QTest::newRow("Return") << u"\r"_qs << u"Build and Run"_qs << false;
    QTest::newRow("a Space on the focused button") << u"\t "_qs << u"Cancel"_qs << false;
    QTest::newRow("Escape") << u"\x1b"_qs << u"Cancel"_qs << false;
    QTest::newRow("a double Tab, a Space and a Return")
            << u"\t\t \r"_qs << u"Build and Run"_qs << true;
}

void TestKeysWaitForAClick::keysWaitForAClick()
{
    QFETCH(QString, keys);
    QFETCH(QString, pressed);
    QFETCH(bool, ticked);

    GuardedQuestion question;
    QVERIFY(question.ask());
    question.type(keys);
    QVERIFY(!question.answered());
    QVERIFY(!question.forGood->isChecked());
    QVERIFY(!question.keysAct());

    // Still there for the user, who clicks it once they have read it: the same keys act.
    auto *text = question.box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(text);
    QTest::mouseClick(text, Qt::LeftButton);
    QVERIFY(question.keysAct());
    question.answer->setFocus();
    question.type(keys);
    QVERIFY(question.answered());
    QCOMPARE(question.box.clickedButton()->text(), pressed);
    QCOMPARE(question.forGood->isChecked(), ticked);
}

void TestKeysWaitForAClick::aClickOnAButtonActsAtOnce()
{
    GuardedQuestion question;
    QVERIFY(question.ask());
    QTest::mouseClick(question.cancel, Qt::LeftButton);
    QVERIFY(question.answered());
    QCOMPARE(question.box.clickedButton(), question.cancel);
}

QS_REGISTER_TEST(TestKeysWaitForAClick);
#include "tst_KeysWaitForAClick.moc"
