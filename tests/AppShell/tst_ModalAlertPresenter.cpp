#include "App/ModalAlertPresenter.h"
#include "Services/ProjectTrustStore.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

class TestModalAlertPresenter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void trustAlertAnswers_data();
    void trustAlertAnswers();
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

    const ModalAlertResponse response = ModalAlertPresenter::present(
            ProjectTrustStore::trustAlert(QStringLiteral("/p/SampleApp.xcodeproj")));
    QCOMPARE(response.code, code);
    QCOMPARE(response.suppressionButtonChecked, tick);
    QCOMPARE(shownText, QStringLiteral("Run code from SampleApp?"));
    QVERIFY(shownInformation.startsWith(
            QStringLiteral("Building an Xcode project can execute shell scripts")));
    QVERIFY(plainText);
    QCOMPARE(checkboxTitle, QStringLiteral("Trust this project and don\u2019t ask again"));
}

QS_REGISTER_TEST(TestModalAlertPresenter);
#include "tst_ModalAlertPresenter.moc"
