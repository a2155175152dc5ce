/*
 * Drives the modal alert presenter with a timer that acts as the user once the question is up,
 * because presenting blocks until it is answered. The first test answers the project trust alert
 * by a button's title or by a key, then checks the response code, the suppression tick and the
 * alert's wording. The second test builds the presenter that the running application uses and asks
 * from each origin. Keys must answer at once, except for a question from the global shortcut,
 * which first needs a click on its text to get the keyboard.
 */
#include "App/AppEnvironment.h"
#include "App/ModalAlertPresenter.h"
#include "Platform/UserDefaults.h"
#include "Services/ProjectTrustStore.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

class TestModalAlertPresenter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void trustAlertAnswers_data();
    void trustAlertAnswers();
    void keysActOnlyOnAQuestionTheUserAskedFor_data();
    void keysActOnlyOnAQuestionTheUserAskedFor();
};

void TestModalAlertPresenter::trustAlertAnswers_data()
{
    QTest::addColumn<QString>("press"); // a button's title, or "Escape" / "Return"
    QTest::addColumn<bool>("tick");
    QTest::addColumn<int>("code");

    QTest::newRow("Build and Run, trusted for good")
            << "Build and Run" << true << ModalAlertResponse::firstButton;
    QTest::newRow("Build and Run once")
            << "Build and Run" << false << ModalAlertResponse::firstButton;
    QTest::newRow("Return is Build and Run")
            << "Return" << false << ModalAlertResponse::firstButton;
    // Cancel with the box ticked: the tick is reported in the response even though the second
    // button answers, because the row's tick is compared with suppressionButtonChecked.
    QTest::newRow("Cancel") << "Cancel" << true << ModalAlertResponse::secondButton;
    QTest::newRow("Escape is Cancel") << "Escape" << false << ModalAlertResponse::secondButton;
}

void TestModalAlertPresenter::trustAlertAnswers()
{
    QFETCH(QString, press);
    QFETCH(bool, tick);
    QFETCH(int, code);

    QString shownText;
    QString shownInformation;
    QString checkboxTitle;
    bool plainText = false;
    // Answers the alert once it is up, as a user would.
    std::function<void()> answer = [&] {
        // The presenter runs its own event loop, so this timer fires inside it. Until the box is
        // the active modal widget, the answer tries again every 10 ms.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, answer);
            return;
        }
        shownText = box->text();
        shownInformation = box->informativeText();
        plainText = box->textFormat() == Qt::PlainText;
        checkboxTitle = box->checkBox() ? box->checkBox()->text() : QString();
        // Ticked before any button or key acts, so the response carries it. Rows whose tick is
        // false leave the box as it was shown.
        if (tick)
            box->checkBox()->setChecked(true);
        if (press == QLatin1String("Escape")) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (press == QLatin1String("Return")) {
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            // Every button whose title equals the row's press is clicked.
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == press)
                    button->click();
            }
        }
    };
    // A zero delay queues the first try, which then runs once the presenter's own loop processes
    // events.
    QTimer::singleShot(0, answer);

    // Asked in a window of ours, the question takes keys at once.
    const ModalAlertResponse response = ModalAlertPresenter::present(
            ProjectTrustStore::trustAlert(QStringLiteral("/p/SampleApp.xcodeproj")));
    QCOMPARE(response.code, code);
    QCOMPARE(response.suppressionButtonChecked, tick);
    QCOMPARE(shownText, QStringLiteral("Run code from SampleApp?"));
    QVERIFY(shownInformation.startsWith(
            QStringLiteral("Building an Xcode project can execute shell scripts")));
    // With Qt::PlainText the box shows its text literally, so the project's name is never read as
    // markup.
    QVERIFY(plainText);
    QCOMPARE(checkboxTitle, QStringLiteral("Trust this project and don\u2019t ask again"));
}

void TestModalAlertPresenter::keysActOnlyOnAQuestionTheUserAskedFor_data()
{
    QTest::addColumn<ActionOrigin>("askedFrom");
    QTest::addColumn<bool>("ourWindowHasTheKeyboard");

    QTest::newRow("Run in a window of ours") << ActionOrigin::ourWindow << true;
    QTest::newRow("the status item, no window of ours with the keyboard")
            << ActionOrigin::statusItem << false;
    QTest::newRow("the status item, a window of ours with the keyboard")
            << ActionOrigin::statusItem << true;
    QTest::newRow("the global shortcut, typed in another program")
            << ActionOrigin::globalShortcut << false;
    QTest::newRow("the global shortcut, typed in a window of ours")
            << ActionOrigin::globalShortcut << true;
}

void TestModalAlertPresenter::keysActOnlyOnAQuestionTheUserAskedFor()
{
    QFETCH(ActionOrigin, askedFrom);
    QFETCH(bool, ourWindowHasTheKeyboard);
    // Only a question asked from the global shortcut holds keys back. The window and status item
    // origins take them at once, whether or not a window of ours had the keyboard.
    const bool keysActAtOnce = askedFrom != ActionOrigin::globalShortcut;

    QWidget ours;
    // In these rows a plain widget is shown and made active first, so the question opens while a
    // window of ours has the keyboard.
    if (ourWindowHasTheKeyboard) {
        ours.show();
        QVERIFY(QTest::qWaitForWindowActive(&ours));
    }
    QTemporaryDir folder;
    // The settings file sits in the temporary folder, so the standard environment is built without
    // touching the user's own settings.
    UserDefaults defaults(folder.filePath(QStringLiteral("Quillstem.conf")));
    // The running application's presenter, as the coordinator gets it.
    const ProjectTrustStore::ModalPresenter presenter
            = AppEnvironment::standard(&defaults).trustAlertPresenter;
    bool stillAskingAfterKeys = false;
    bool tickedByKeys = false;
    // A single try: if no box is modal when this fires, nothing is pressed and both flags stay
    // false.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Sent where the keyboard's focus is in the question, as if it had the keyboard: a
        // double Tab reaches the box and a Space ticks it; a Return presses Build and Run.
        const auto press = [box](Qt::Key key) {
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, key);
        };
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space})
            press(key);
        // The tick is read, then cleared, so the Return that follows answers with the box unticked
        // in every row, whatever the keys did.
        tickedByKeys = box->checkBox()->isChecked();
        box->checkBox()->setChecked(false);
        press(Qt::Key_Return);
        // Still visible after Return means the keys were held back. The rows expect this exactly
        // when the question came from the global shortcut.
        stillAskingAfterKeys = box->isVisible();
        if (!stillAskingAfterKeys)
            return;
        // A click on its text gives it the keyboard: Return then answers at once.
        auto *text = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(text);
        // qt_msgbox_label is the object name QMessageBox gives its text label, so the click lands
        // on the text itself.
        QTest::mouseClick(text, Qt::LeftButton);
        press(Qt::Key_Return);
    });
    ModalAlert alert = ProjectTrustStore::trustAlert(QStringLiteral("/p/SampleApp.xcodeproj"));
    alert.askedFrom = askedFrom;
    const ModalAlertResponse response = presenter(alert);
    // Traced for the global shortcut rows: Tab, Tab and Space leave the box unticked, and Return
    // leaves it up, so tickedByKeys is false and stillAskingAfterKeys is true. The click and the
    // second Return then answer with the first button.
    QCOMPARE(stillAskingAfterKeys, !keysActAtOnce);
    QCOMPARE(tickedByKeys, keysActAtOnce);
    QCOMPARE(response.code, ModalAlertResponse::firstButton);
    QVERIFY(!response.suppressionButtonChecked);
}

QS_REGISTER_TEST(TestModalAlertPresenter);
#include "tst_ModalAlertPresenter.moc"
