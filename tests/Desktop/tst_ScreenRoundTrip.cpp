#include "App/AppWindowTable.h"
#include "App/AppWindows.h"
#include "App/ModalAlertPresenter.h"
#include "App/WindowContext.h"
#include "EditorFixture.h"
#include "Onboarding/OnboardingFixture.h"
#include "ProgressViews/ProgressViewFixture.h"
#include "SettingsWindow/SettingsWindowFixture.h"
#include "ViewModels/Configuration/ConfigurationRunControlModel.h"
#include "Views/Configuration/ConfigurationView.h"
#include "Views/Configuration/ConfigurationWindowController.h"
#include "Views/Form/DisclosureHeader.h"
#include "Views/Progress/RunProgressPanelWindow.h"
#include "Views/Progress/RunProgressWindowController.h"
#include "Views/Settings/SettingsWindowController.h"
#include "WidgetKit/WindowPlacement.h"
#include "WorkArea.h"
#include "support/CoroutineTest.h"
#include "support/ResizableScreen.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Our windows while the display's resolution goes from large to small and back: at every step
// each lies inside the work area with every button in reach, and once the screen is large again
// each has its own size back.
class TestScreenRoundTrip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowsComeThroughARoundTrip_data();
    void windowsComeThroughARoundTrip();
};

namespace {

const QSize large(1440, 900);
const QSize small(800, 520);
constexpr int leftPanel = 60;
constexpr int topPanel = 28;

// Inside the work area, and so is every button it shows. A maximized window is the window
// manager's to fit: its least size must let it.
bool fits(const QWidget *window)
{
    const QRect area = QuillstemTest::workArea();
    if (window->isMaximized()) {
        const QSize margins = window->frameGeometry().size() - window->size();
        return area.size().expandedTo(window->minimumSize() + margins) == area.size();
    }
    if (!area.contains(window->frameGeometry()))
        return false;
    const QList<QAbstractButton *> buttons = window->findChildren<QAbstractButton *>();
    return std::all_of(buttons.cbegin(), buttons.cend(), [&](const QAbstractButton *button) {
        return !button->isVisibleTo(window)
                || area.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
    });
}

// One window of the table, shown on the large screen.
struct Shown
{
    virtual ~Shown() = default;
    virtual QWidget *window() = 0;
};

// The run panel after a failed build, its build log and its full error open.
struct FailedPanel : Shown
{
    ProgressViewFixture fixture;
    RunProgressWindowController run{&fixture.logStore, &fixture.preferences, {[] {}, {}}, [] {
                                        RunProgressPanelFollower::Environment environment;
                                        environment.presentationPreference = [] {
                                            return RunProgressPresentation::always;
                                        };
                                        environment.activateApplication = [] {
                                        };
                                        environment.beep = [] {
                                        };
                                        return environment;
                                    }()};

    FailedPanel()
    {
        RunnerOperationContext context;
        context.operation.id = QUuid::createUuid();
        context.configuration = ProgressModelTest::configuration();
        run.present(context);
        fixture.appendLines({ProgressViewFixture::errorLine()});
        run.update(context.operation.id,
                   RunnerActivity::failed(QStringLiteral("Build failed with 1 error")),
                   std::nullopt,
                   QStringLiteral("xcodebuild exited with status 65.\n\n")
                           + ProgressViewFixture::errorLine());
        run.model()->setLogExpanded(true);
        run.window()->findChild<DisclosureHeader *>(QStringLiteral("showFullErrorHeader"))->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    QWidget *window() override { return run.window(); }
};

struct Onboarding : Shown
{
    OnboardingFixture fixture;
    Onboarding() { fixture.open(); }
    QWidget *window() override { return fixture.window(); }
};

// A window that the user maximized.
struct Maximized : Shown
{
    QWidget widget;
    Maximized()
    {
        widget.setMinimumSize(780, 560);
        widget.resize(960, 700);
        widget.show();
        WindowPlacement::fitOnScreen(&widget);
        widget.showMaximized();
    }
    QWidget *window() override { return &widget; }
};

// Steps the screen through the round trip with the window shown: a failure message, or none.
// An alert's size is the message box's to choose for each screen (it wraps its text to the
// screen's width): it must fit, but need not be its first size again.
QString roundTrip(QWidget *window, bool ownSizeBack = true)
{
    if (!QTest::qWaitForWindowExposed(window) || !QuillstemTest::waitUntil([window] {
            return window->findChild<QObject *>(QStringLiteral("quillstemScreenFollower"));
        }))
        return QStringLiteral("not shown and placed");
    QCoreApplication::processEvents();
    const QSize own = window->size();
    const QSize ownMinimum = window->minimumSize();
    for (const QSize size : {small, large}) {
        // The small screen has a panel along its left edge, as a laptop's desktop may.
        if (!QuillstemTest::ResizableScreen::resize(size, size == small ? leftPanel : 0))
            return QStringLiteral("the screen did not change");
        if (!QuillstemTest::waitUntil([&] { return fits(window); }))
            return QStringLiteral("at %1x%2: %3")
                    .arg(size.width())
                    .arg(size.height())
                    .arg(QuillstemTest::describePlacement(window));
    }
    if (ownSizeBack && !QuillstemTest::waitUntil([&] {
            return window->size() == own && window->minimumSize() == ownMinimum;
        }))
        return QStringLiteral("not its own size again (%1x%2): %3")
                .arg(own.width())
                .arg(own.height())
                .arg(QuillstemTest::describePlacement(window));
    return QString();
}

// Settings made larger by the user on the large screen and closed; the screen then goes small
// (a panel along its left edge instead of the top) while it is hidden, and the configuration
// window opens and closes before Settings opens again. A failure message, or none.
QString settingsAfterTheConfigurationWindow()
{
    SettingsWindowFixture fixture;
    WindowContext context;
    context.settings = fixture.models();
    context.defaults = fixture.defaults.get();
    const std::shared_ptr<SettingsWindowController> settings
            = std::dynamic_pointer_cast<SettingsWindowController>(
                    AppWindowTable::standard().build(AppWindows::settings, context));
    EditorFixture editorFixture;
    std::unique_ptr<ConfigurationEditorModel> editor = editorFixture.makeEditor();
    auto runControl = std::make_unique<ConfigurationRunControlModel>(
            editor.get(), nullptr, WeakAppActions());
    ConfigurationWindowController configuration(
            std::move(editor), std::move(runControl), fixture.defaults.get(), {});

    if (!QuillstemTest::ResizableScreen::resize(large, 0, topPanel))
        return QStringLiteral("the screen did not change");
    QWidget *window = settings->window();
    settings->showWindow();
    if (!QTest::qWaitForWindowExposed(window)
        || !QuillstemTest::waitUntil([&] { return fits(window); }))
        return QStringLiteral("first shown: %1").arg(QuillstemTest::describePlacement(window));
    const QSize own(1100, 600);
    const QSize ownMinimum = window->minimumSize();
    window->resize(own);
    if (!QuillstemTest::waitUntil([&] { return window->size() == own; }))
        return QStringLiteral("not made larger: %1").arg(QuillstemTest::describePlacement(window));
    window->close();

    if (!QuillstemTest::ResizableScreen::resize(small, leftPanel))
        return QStringLiteral("the screen did not change");
    configuration.showWindow();
    if (!QTest::qWaitForWindowExposed(configuration.window()))
        return QStringLiteral("the configuration window not shown");
    configuration.window()->close();

    settings->showWindow();
    if (!QTest::qWaitForWindowExposed(window)
        || !QuillstemTest::waitUntil([&] { return fits(window); }))
        return QStringLiteral("at %1x%2: %3")
                .arg(small.width())
                .arg(small.height())
                .arg(QuillstemTest::describePlacement(window));
    if (!QuillstemTest::ResizableScreen::resize(large, 0, topPanel))
        return QStringLiteral("the screen did not change");
    if (!QuillstemTest::waitUntil([&] {
            return fits(window) && window->size() == own && window->minimumSize() == ownMinimum;
        }))
        return QStringLiteral("not its own size again (%1x%2): %3")
                .arg(own.width())
                .arg(own.height())
                .arg(QuillstemTest::describePlacement(window));
    return QString();
}

} // namespace

void TestScreenRoundTrip::windowsComeThroughARoundTrip_data()
{
    QTest::addColumn<QString>("window");
    for (const char *window :
         {"failed panel, full error open",
          "onboarding",
          "alert",
          "Settings after the configuration window on a work area with a left edge",
          "maximized"})
        QTest::newRow(window) << QString::fromLatin1(window);
}

void TestScreenRoundTrip::windowsComeThroughARoundTrip()
{
    QFETCH(QString, window);
    const QuillstemTest::ResizableScreen screen;
    QVERIFY(QuillstemTest::ResizableScreen::resize(large));

    if (window == QLatin1String("alert")) {
        // The project-trust alert, shown modal: the round trip runs while it waits for an answer.
        QString failure = QStringLiteral("never shown");
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            failure = roundTrip(box, false);
            box->reject();
        });
        ModalAlert alert;
        alert.messageText = QStringLiteral("Run “SampleApp” from an untrusted location?");
        alert.informativeText = QStringLiteral("Quillstem runs its build scripts as you.");
        alert.buttons = {ModalAlert::Button{QStringLiteral("Trust and Run"), QStringLiteral("\r")},
                         ModalAlert::Button{QStringLiteral("Cancel"), QString()}};
        (void)ModalAlertPresenter::present(alert);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        return;
    }
    if (window.startsWith(QLatin1String("Settings"))) {
        const QString failure = settingsAfterTheConfigurationWindow();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        return;
    }
    std::unique_ptr<Shown> shown;
    if (window == QLatin1String("onboarding"))
        shown = std::make_unique<Onboarding>();
    else if (window == QLatin1String("maximized"))
        shown = std::make_unique<Maximized>();
    else
        shown = std::make_unique<FailedPanel>();
    const QString failure = roundTrip(shown->window());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QS_REGISTER_TEST(TestScreenRoundTrip);

#include "tst_ScreenRoundTrip.moc"
