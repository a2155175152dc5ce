#include "App/ModalAlertPresenter.h"
#include "Look/SymbolImages.h"
#include "Services/ProjectTrustStore.h"
#include "StandinApplication.h"
#include "Views/Configuration/ConfigurationWindowController.h"
#include "WidgetKit/HeldKeysNotice.h"
#include "WidgetKit/SymbolResolver.h"
#include "support/GalleryWriter.h"
#include "support/GuardedTest.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

namespace {

enum class Held { trustQuestion, configurationWindow };

QuillstemTest::GalleryWriter &gallery()
{
    static QuillstemTest::GalleryWriter writer(QStringLiteral("held-keys"));
    return writer;
}

QString nameOf(const QWidget *widget)
{
    return QString::fromLatin1(widget->metaObject()->className()) + u" \""_qs + widget->objectName()
            + u'"';
}

// What of `window` the line lies over: every widget it shows but the line itself and the
// window's own background.
QStringList coveredBy(const HeldKeysNotice *line, const QWidget *window)
{
    const QRect area(line->mapTo(window, QPoint()), line->size());
    QStringList covered;
    for (const QWidget *each : window->findChildren<QWidget *>()) {
        if (each == line || each->window() != window || !each->isVisibleTo(window))
            continue;
        if (QRect(each->mapTo(window, QPoint()), each->size()).intersects(area))
            covered.append(nameOf(each));
    }
    return covered;
}

} // namespace

// The line a window that holds keys shows, on the windows it is most often seen on: the trust
// question and the configuration window the global shortcut brings up, the latter with the main
// menu. It covers nothing they show, and gives its room back as the user's click lets keys act.
class TestHeldKeysLine : public GuardedTest
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SymbolResolver::setResolver(&SymbolImages::icon);
    }
    void coversNothingTheWindowShows_data();
    void coversNothingTheWindowShows();

private:
    void typeAndClick(QWidget *window, QWidget *clicked, const QString &picture);
};

void TestHeldKeysLine::coversNothingTheWindowShows_data()
{
    QTest::addColumn<Held>("held");
    QTest::newRow("the trust question") << Held::trustQuestion;
    QTest::newRow("the configuration window and its menu") << Held::configurationWindow;
}

void TestHeldKeysLine::coversNothingTheWindowShows()
{
    QFETCH(Held, held);
    if (held == Held::trustQuestion) {
        bool checked = false;
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            const auto answer = qScopeGuard([box] { box->reject(); });
            QVERIFY(QTest::qWaitForWindowExposed(box));
            typeAndClick(box,
                         box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")),
                         QStringLiteral("trust-question"));
            checked = true;
        });
        ModalAlert alert = ProjectTrustStore::trustAlert(QStringLiteral("/p/SampleApp.xcodeproj"));
        alert.askedFrom = ActionOrigin::globalShortcut;
        (void)ModalAlertPresenter::present(alert);
        QVERIFY(checked);
        return;
    }
    StandinApplication app;
    QVERIFY2(app.root.isValid(), qPrintable(app.root.error()));
    AppCoordinator *coordinator = app.launch();
    // Nothing to run yet: the global shortcut brings up the configuration window to say so.
    coordinator->toggleRun(ActionOrigin::globalShortcut);
    const auto controller = app.windowOf<ConfigurationWindowController>(AppWindows::configuration);
    QVERIFY(controller);
    QWidget *window = controller->window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(window->findChild<QMenuBar *>(QStringLiteral("applicationMenuBar")));
    typeAndClick(window,
                 window->findChild<QWidget *>(QStringLiteral("configurationStatusCaption")),
                 QStringLiteral("configuration"));
}

// A key typed at the window is dropped, and the line says so; the user's click on `clicked`
// lets keys act, and the line goes.
void TestHeldKeysLine::typeAndClick(QWidget *window, QWidget *clicked, const QString &picture)
{
    QVERIFY(clicked);
    const QMargins margins = window->contentsMargins();
    QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_X);
    const QPointer<HeldKeysNotice> line = HeldKeysNotice::of(window);
    QVERIFY(line && line->isVisible());
    QApplication::processEvents();
    QVERIFY(gallery().save(window, picture));
    QVERIFY(line);
    QCOMPARE(coveredBy(line, window), QStringList());

    QTest::mouseClick(clicked, Qt::LeftButton);
    QTRY_VERIFY(!HeldKeysNotice::of(window));
    QCOMPARE(window->contentsMargins(), margins);
}

QS_REGISTER_TEST(TestHeldKeysLine);
#include "tst_HeldKeysLine.moc"
