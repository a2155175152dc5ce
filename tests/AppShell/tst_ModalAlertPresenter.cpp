#include "App/AppEnvironment.h"
#include "App/ModalAlertPresenter.h"
#include "Platform/UserDefaults.h"
#include "Services/ProjectTrustStore.h"
#include "WidgetKit/KeysIgnoredAtFirst.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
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
    void theTrustAlertIgnoresKeysWhileTheUserIsElsewhere_data();
    void theTrustAlertIgnoresKeysWhileTheUserIsElsewhere();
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
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, answer);
            return;
        }
        shownText = box->text();
        shownInformation = box->informativeText();
        plainText = box->textFormat() == Qt::PlainText;
        checkboxTitle = box->checkBox() ? box->checkBox()->text() : QString();
        if (tick)
            box->checkBox()->setChecked(true);
        if (press == QLatin1String("Escape")) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (press == QLatin1String("Return")) {
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == press)
                    button->click();
            }
        }
    };
    QTimer::singleShot(0, answer);

    // Keys act at once: no window of ours has the keyboard as it comes.
    const ModalAlertResponse response = ModalAlertPresenter::present(
            ProjectTrustStore::trustAlert(QStringLiteral("/p/SampleApp.xcodeproj")),
            std::chrono::milliseconds(0));
    QCOMPARE(response.code, code);
    QCOMPARE(response.suppressionButtonChecked, tick);
    QCOMPARE(shownText, QStringLiteral("Run code from SampleApp?"));
    QVERIFY(shownInformation.startsWith(
            QStringLiteral("Building an Xcode project can execute shell scripts")));
    QVERIFY(plainText);
    QCOMPARE(checkboxTitle, QStringLiteral("Trust this project and don\u2019t ask again"));
}

void TestModalAlertPresenter::theTrustAlertIgnoresKeysWhileTheUserIsElsewhere_data()
{
    QTest::addColumn<bool>("ourWindowHasTheKeyboard");
    QTest::addColumn<int>("ignoresKeysForMs"); // 0 for keys acted on at once

    QTest::newRow("the user is in another program: its first second") << false << 1000;
    QTest::newRow("the user is in a window of ours: at once") << true << 0;
}

void TestModalAlertPresenter::theTrustAlertIgnoresKeysWhileTheUserIsElsewhere()
{
    QFETCH(bool, ourWindowHasTheKeyboard);
    QFETCH(int, ignoresKeysForMs);

    QWidget ours;
    if (ourWindowHasTheKeyboard) {
        ours.show();
        QVERIFY(QTest::qWaitForWindowActive(&ours));
    }
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("Quillstem.conf")));
    // The running application's presenter, as the coordinator gets it.
    const ProjectTrustStore::ModalPresenter presenter
            = AppEnvironment::standard(&defaults).trustAlertPresenter;
    int ignoredFor = -1;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        const auto *guard = box->findChild<KeysIgnoredAtFirst *>();
        ignoredFor = guard ? int(guard->duration().count()) : 0;
        box->reject();
    });
    (void)presenter(ProjectTrustStore::trustAlert(QStringLiteral("/p/SampleApp.xcodeproj")));
    QCOMPARE(ignoredFor, ignoresKeysForMs);
}

QS_REGISTER_TEST(TestModalAlertPresenter);
#include "tst_ModalAlertPresenter.moc"
