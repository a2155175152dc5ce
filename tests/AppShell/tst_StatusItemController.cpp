/*
 * Tests StatusItemController, which turns runner activity and the active configuration into a tray
 * button presentation. The presentation covers the symbol name, accessibility text, tooltip and
 * fallback character. update passes the same state on to its RunnerMenuController, and the tray
 * menu is built from it when aboutToShow fires. Presses run the primary callback only, and a tray
 * is created only when the controller is asked to show one. The icon tests pull the opaque pixels
 * out of the tray icon and split them into outline and fill. They require a contrast ratio of at
 * least 3 against dark, light, black and white panels under every desktop scheme, and they follow
 * scheme changes announced live by a fake settings portal on the session bus.
 */
#include "App/AppMenus.h"
#include "App/InertKeyboardShortcutListener.h"
#include "App/RunnerMenuController.h"
#include "App/StatusItemController.h"
#include "Look/Palette.h"
#include "Platform/SessionBus.h"
#include "support/ConfigurationFixtures.h"
#include "support/FakeSettingsPortal.h"
#include "support/Gallery.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTest>

#include <algorithm>
#include <vector>

using namespace ConfigurationFixtures;
using Scheme = DesktopColorScheme::Scheme;

namespace {

// The tray's size for a symbol, drawn at twice that as a panel on a sharp screen shows it.
constexpr int traySide = 22;
// With the 22-point side, the sampled image is 44 by 44 pixels.
constexpr qreal trayRatio = 2;

// The symbol's opaque pixels as a panel on a sharp screen shows it: those at its edge (an
// outline, where it has one) and those inside.
struct GlyphPixels
{
    QList<QColor> outer;
    QList<QColor> inner;
};

// Pixels with alpha below 200 are skipped. An opaque pixel counts as outer if any pixel two steps
// away left, right, up or down has alpha below 20; otherwise it counts as inner.
GlyphPixels glyphPixels(const QIcon &icon)
{
    const QImage glyph = icon.pixmap(QSize(traySide, traySide), trayRatio)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
    // Positions outside the image give alpha 0, so opaque pixels within two pixels of the image
    // border always count as outer.
    const auto alphaAt = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= glyph.width() || y >= glyph.height())
            return 0;
        return qAlpha(glyph.pixel(x, y));
    };
    GlyphPixels pixels;
    for (int y = 0; y < glyph.height(); ++y) {
        for (int x = 0; x < glyph.width(); ++x) {
            if (alphaAt(x, y) < 200)
                continue;
            const bool edge = alphaAt(x - 2, y) < 20 || alphaAt(x + 2, y) < 20
                    || alphaAt(x, y - 2) < 20 || alphaAt(x, y + 2) < 20;
            (edge ? pixels.outer : pixels.inner).append(glyph.pixelColor(x, y));
        }
    }
    return pixels;
}

// The middle of the inner pixels: the fill, past any outline.
QColor innerColor(const QIcon &icon)
{
    // nth_element by grey level at index size/2 gives the median; with 10 inner pixels that is
    // index 5, the upper of the two middle ones. No inner pixels gives an invalid QColor.
    QList<QColor> inner = glyphPixels(icon).inner;
    if (inner.isEmpty())
        return {};
    const auto middle = inner.begin() + inner.size() / 2;
    std::nth_element(inner.begin(), middle, inner.end(), [](const QColor &a, const QColor &b) {
        return qGray(a.rgb()) < qGray(b.rgb());
    });
    return *middle;
}

// How far the symbol stands out from the panel: its shape reads where either its outer pixels
// (an outline, where it has one; their weakest tenth) or its fill (the middle of the inner
// pixels, past any outline) stand out.
qreal symbolContrast(const QIcon &icon, const QColor &panel)
{
    const GlyphPixels pixels = glyphPixels(icon);
    std::vector<qreal> outer;
    std::vector<qreal> inner;
    for (const QColor &color : pixels.outer)
        outer.push_back(Palette::contrastRatio(color, panel));
    for (const QColor &color : pixels.inner)
        inner.push_back(Palette::contrastRatio(color, panel));
    // Returns the ratio that would sit at index size*tenths/10 in ascending order; with 25 outer
    // ratios and tenths 1 that is index 2, the third weakest. An empty list gives 0.
    const auto at = [](std::vector<qreal> &ratios, qsizetype tenths) {
        if (ratios.empty())
            return 0.0;
        const auto weak = ratios.begin() + qsizetype(ratios.size()) * tenths / 10;
        std::nth_element(ratios.begin(), weak, ratios.end());
        return *weak;
    };
    // The symbol passes if either the weakest tenth of the outline or the median of the fill
    // stands out enough.
    return std::max(at(outer, 1), at(inner, 5));
}

// Names each scheme for row tags and gallery file names.
QString schemeName(Scheme scheme)
{
    switch (scheme) {
    case Scheme::dark:
        return QStringLiteral("dark-style");
    case Scheme::light:
        return QStringLiteral("light-style");
    case Scheme::unknown:
        break;
    }
    return QStringLiteral("unknown-style");
}

} // namespace

// Needed so Scheme can be used as a QTest data column.
Q_DECLARE_METATYPE(Scheme)

class TestStatusItemController : public QObject
{
    Q_OBJECT

private:
    // The press callback counts primary actions. The menu controller gets empty Actions.
    // showsStatusItem false means no tray is created, and tests pass a SymbolImage that returns
    // null icons to act as missing symbols.
    static std::unique_ptr<StatusItemController> makeController(
            int *presses,
            bool showsStatusItem = false,
            StatusItemController::SymbolImage symbols = {})
    {
        return std::make_unique<StatusItemController>(
                [presses] { ++*presses; },
                std::make_unique<RunnerMenuController>(RunnerMenuController::Actions{}),
                showsStatusItem,
                std::move(symbols));
    }

private Q_SLOTS:
    void fourStates_data();
    void fourStates();
    void busyWinsOverAnUnavailableDestination();
    void stateIsPushedIntoTheMenuController();
    void pressesRunThePrimaryActionExceptTheSecondaryOne();
    void trayShowsSymbolAndTooltip();
    void missingSymbolShowsTheCharacter_data();
    void missingSymbolShowsTheCharacter();
    void symbolReadsOnEveryPanel_data();
    void symbolReadsOnEveryPanel();
    void desktopStyleRedrawsTheTrayIcon();
    void theStatusItemFollowsTheDesktopsStyleLive();
};

void TestStatusItemController::fourStates_data()
{
    QTest::addColumn<RunnerActivity>("activity");
    QTest::addColumn<bool>("hasActiveConfiguration");
    QTest::addColumn<bool>("runnable");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("toolTip");

    // Both busy rows show stop.fill, whatever the configuration state.
    QTest::newRow("building") << RunnerActivity::building() << true << true << "stop.fill"
                              << "Stop current run"
                              << "Building";
    QTest::newRow("stopping, nothing active")
            << RunnerActivity::stopping() << false << false << "stop.fill"
            << "Stop current run"
            << "Stopping";
    QTest::newRow("idle, runnable") << RunnerActivity::idle() << true << true << "play.fill"
                                    << "Run active configuration"
                                    << "Quillstem is ready";
    QTest::newRow("failed, runnable")
            << RunnerActivity::failed("Build failed") << true << true << "play.fill"
            << "Run active configuration"
            << "Last run failed: Build failed";
    // Only the first line of a failure message reaches the tooltip; the blank line and the output
    // after it are dropped.
    QTest::newRow("failed with a headline and the output after it")
            << RunnerActivity::failed(
                       "ContentView.swift:14:17: cannot find 'ItemRow' in scope\n\nCommand line "
                       "invocation:\n    /Applications/Xcode.app/Contents/Developer/usr/bin/"
                       "xcodebuild -project App.xcodeproj")
            << true << true << "play.fill"
            << "Run active configuration"
            << "Last run failed: ContentView.swift:14:17: cannot find 'ItemRow' in scope";
    const QString longMessage = QStringLiteral(
            "Models.swift:120:34: cannot convert value of type 'Binding<[Item]>' to expected "
            "argument type 'Binding<Set<Item.ID>>' in the call to 'List(_:selection:rowContent:)' "
            "of the sidebar");
    // A long first line is cut after a whole word ("to") and ends with an ellipsis.
    QTest::newRow("failed with a long headline")
            << RunnerActivity::failed(longMessage) << true << true << "play.fill"
            << "Run active configuration"
            << "Last run failed: Models.swift:120:34: cannot convert value of type "
               "'Binding<[Item]>' to expected argument type 'Binding<Set<Item.ID>>' in the call "
               "to\u2026";
    // Idle with an unusable destination shows the warning symbol and the replacement hint.
    QTest::newRow("idle, not runnable")
            << RunnerActivity::idle() << true << false << "exclamationmark.triangle.fill"
            << "Choose a replacement for the unavailable destination"
            << "Quillstem \u2014 Destination Unavailable";
    // With nothing active, the setup text wins even after a failure, as the next row shows.
    QTest::newRow("idle, nothing active") << RunnerActivity::idle() << false << false << "play.fill"
                                          << "Set up Quillstem"
                                          << "Quillstem \u2014 Set Up a Project";
    QTest::newRow("failed, nothing active")
            << RunnerActivity::failed("x") << false << false << "play.fill"
            << "Set up Quillstem"
            << "Quillstem \u2014 Set Up a Project";
}

void TestStatusItemController::fourStates()
{
    QFETCH(RunnerActivity, activity);
    QFETCH(bool, hasActiveConfiguration);
    QFETCH(bool, runnable);
    QFETCH(QString, symbol);
    QFETCH(QString, description);
    QFETCH(QString, toolTip);

    const auto presentation
            = StatusItemController::buttonPresentation(activity, hasActiveConfiguration, runnable);
    QCOMPARE(presentation.symbolName, symbol);
    QCOMPARE(presentation.accessibilityDescription, description);
    QCOMPARE(presentation.toolTip, toolTip);
    // The fallback character is a square while busy and a triangle otherwise.
    QCOMPARE(presentation.fallbackTitle,
             activity.isBusy() ? QStringLiteral("\u25A0") : QStringLiteral("\u25B6"));
}

void TestStatusItemController::busyWinsOverAnUnavailableDestination()
{
    int presses = 0;
    auto controller = makeController(&presses);
    RunnerConfiguration unusable = configuration("Broken", placeholder());
    // A busy activity wins over an unusable destination: the button shows stop.fill even though
    // the configuration cannot run.
    controller->update(RunnerActivity::running(), {unusable}, unusable.id, false);
    QVERIFY(controller->hasActiveConfiguration());
    QVERIFY(!controller->activeConfigurationIsRunnable());
    QCOMPARE(controller->buttonPresentation().symbolName, QStringLiteral("stop.fill"));
    QCOMPARE(controller->buttonPresentation().toolTip, QStringLiteral("App is running"));
}

void TestStatusItemController::stateIsPushedIntoTheMenuController()
{
    int presses = 0;
    auto controller = makeController(&presses);
    const RunnerConfiguration first = configuration("First");
    const RunnerConfiguration second = configuration("Second");

    // An id that names no saved configuration counts as none.
    controller->update(RunnerActivity::idle(), {first, second}, QUuid::createUuid(), true);
    QVERIFY(!controller->hasActiveConfiguration());
    QCOMPARE(controller->buttonPresentation().toolTip,
             QStringLiteral("Quillstem \u2014 Set Up a Project"));

    controller->update(RunnerActivity::building(), {first, second}, second.id, true);
    // The controller passes activity, list, active id and log flag on to its menu controller.
    RunnerMenuController *menu = controller->menuController();
    QCOMPARE(menu->activity(), RunnerActivity::building());
    QCOMPARE(menu->configurations().size(), 2);
    QCOMPARE(menu->activeConfigurationID(), std::optional<QUuid>(second.id));
    QVERIFY(menu->hasLog());
    QCOMPARE(menu->activeConfiguration()->name, QStringLiteral("Second"));
}

void TestStatusItemController::pressesRunThePrimaryActionExceptTheSecondaryOne()
{
    int presses = 0;
    auto controller = makeController(&presses);
    // Also while stopping, and with nothing set up: the primary action decides.
    controller->update(RunnerActivity::stopping(), {}, std::nullopt, false);
    // A primary press runs the callback whatever the state; the secondary press below leaves the
    // count at 1.
    controller->handlePress(StatusItemController::Press::primary);
    QCOMPARE(presses, 1);
    controller->handlePress(StatusItemController::Press::secondary);
    QCOMPARE(presses, 1);
    // Without showsStatusItem there is no tray icon.
    QVERIFY(!controller->statusItem());
}

void TestStatusItemController::trayShowsSymbolAndTooltip()
{
    int presses = 0;
    auto controller = makeController(&presses, true);
    QSystemTrayIcon *tray = controller->statusItem();
    QVERIFY(tray);
    QCOMPARE(tray->toolTip(), QStringLiteral("Quillstem \u2014 Set Up a Project"));
    QVERIFY(controller->isShowingSymbolImage());
    QVERIFY(!tray->icon().isNull());
    // The tray's context menu is the controller's status menu.
    QCOMPARE(tray->contextMenu(), controller->statusMenu());

    const RunnerConfiguration active = configuration("App");
    controller->update(RunnerActivity::launching(), {active}, active.id, true);
    QCOMPARE(tray->toolTip(), QStringLiteral("Launching"));

    // The menu is built when it is about to open, from the state pushed last.
    Q_EMIT controller->statusMenu()->aboutToShow();
    const QList<QAction *> actions = controller->statusMenu()->actions();
    QStringList titles;
    for (QAction *action : actions) {
        if (!action->isSeparator())
            titles << action->text();
    }
    QVERIFY2(titles.contains(QStringLiteral("Stop"))
                     && titles.contains(QStringLiteral("Force Stop")),
             qPrintable(titles.join(u'|')));

    // The tray's own activations: a click runs, the context request only opens the menu.
    Q_EMIT tray->activated(QSystemTrayIcon::Trigger);
    Q_EMIT tray->activated(QSystemTrayIcon::Context);
    // Only the Trigger activation counted as a press.
    QCOMPARE(presses, 1);
}

void TestStatusItemController::missingSymbolShowsTheCharacter_data()
{
    QTest::addColumn<RunnerActivity>("activity");
    QTest::newRow("idle") << RunnerActivity::idle();
    QTest::newRow("building") << RunnerActivity::building();
}

void TestStatusItemController::missingSymbolShowsTheCharacter()
{
    QFETCH(RunnerActivity, activity);
    int presses = 0;
    // The symbol source returns null icons, so the controller must fall back to the character, yet
    // the tray icon is still not null and the tooltip still matches the presentation.
    auto controller = makeController(&presses, true, [](const QString &) { return QIcon(); });
    controller->update(activity, {}, std::nullopt, false);
    QVERIFY(!controller->isShowingSymbolImage());
    QVERIFY(!controller->statusItem()->icon().isNull());
    QCOMPARE(controller->statusItem()->toolTip(), controller->buttonPresentation().toolTip);
}

void TestStatusItemController::symbolReadsOnEveryPanel_data()
{
    QTest::addColumn<Scheme>("style");
    QTest::addColumn<bool>("hasSymbols");

    // The desktop's style says what its windows look like, never what colour its panel is: a
    // light style under a dark top bar is a common desktop's default.
    for (const Scheme style : {Scheme::unknown, Scheme::light, Scheme::dark}) {
        QTest::addRow("%s, symbols", qPrintable(schemeName(style))) << style << true;
        QTest::addRow("%s, no symbols", qPrintable(schemeName(style))) << style << false;
    }
}

void TestStatusItemController::symbolReadsOnEveryPanel()
{
    QFETCH(Scheme, style);
    QFETCH(bool, hasSymbols);
    // Dark grey, light grey, black and white panels, since the scheme does not say what colour the
    // panel is.
    const QList<QColor> panels{
            QColor(40, 40, 43), QColor(236, 236, 236), QColor(0, 0, 0), QColor(255, 255, 255)};
    struct State
    {
        RunnerActivity activity;
        bool hasActiveConfiguration;
        bool runnable;
    };
    // These four states cover the stop, play, warning and setup presentations.
    const QList<State> states{{RunnerActivity::building(), true, true},
                              {RunnerActivity::idle(), true, true},
                              {RunnerActivity::idle(), true, false},
                              {RunnerActivity::idle(), false, false}};
    int presses = 0;
    auto controller = makeController(
            &presses, true, hasSymbols ? StatusItemController::SymbolImage() : [](const QString &) {
                return QIcon();
            });
    controller->setDesktopScheme(style);
    // Every state on a strip of each panel, for the gallery.
    for (const QColor &panel : panels) {
        // Seven tray sides wide and 8 points taller, at ratio 2: 308 by 60 pixels. Each state's
        // icon goes at x = 8 + index*32.
        QImage strip(QSize(traySide * 7, traySide + 8) * trayRatio, QImage::Format_ARGB32);
        strip.setDevicePixelRatio(trayRatio);
        strip.fill(panel);
        QPainter painter(&strip);
        for (qsizetype index = 0; index < states.size(); ++index) {
            const State &state = states.at(index);
            const RunnerConfiguration active = state.runnable
                    ? configuration("Active")
                    : configuration("Active", placeholder());
            controller->update(state.activity,
                               {active},
                               state.hasActiveConfiguration ? std::optional(active.id)
                                                            : std::nullopt,
                               false);
            QCOMPARE(controller->isShowingSymbolImage(), hasSymbols);
            const QIcon icon = controller->statusItem()->icon();
            QVERIFY(!icon.isNull());
            const qreal contrast = symbolContrast(icon, panel);
            // Every icon must reach a contrast ratio of at least 3 against every panel; a failure
            // message names the symbol, the panel colour and the ratio.
            QVERIFY2(contrast >= 3,
                     qPrintable(controller->buttonPresentation().symbolName + u" on "_qs
                                + panel.name() + u' ' + QString::number(contrast)));
            icon.paint(
                    &painter,
                    QRect(QPoint(8 + int(index) * (traySide + 10), 4), QSize(traySide, traySide)));
        }
        painter.end();
        if (const QString folder = QuillstemTest::galleryFolder(); !folder.isEmpty()) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(strip.save(QDir(folder).filePath(
                    QStringLiteral("status-item-%1%2-on-%3.png")
                            .arg(schemeName(style),
                                 hasSymbols ? QString() : QStringLiteral("-characters"),
                                 panel.name().mid(1)))));
        }
    }
}

void TestStatusItemController::desktopStyleRedrawsTheTrayIcon()
{
    int presses = 0;
    auto controller = makeController(&presses, true);
    // A new controller starts with an unknown scheme.
    QCOMPARE(controller->desktopScheme(), Scheme::unknown);
    // The fill: the middle of the shape's inner pixels, past its outline.
    const auto fill = [&] {
        return qGray(innerColor(controller->statusItem()->icon()).rgb());
    };
    // Dark inside a light outline, then light inside a dark one on a dark style, then dark again.
    QVERIFY(fill() < 60);
    controller->setDesktopScheme(Scheme::dark);
    QCOMPARE(controller->desktopScheme(), Scheme::dark);
    QVERIFY2(fill() > 200, qPrintable(QString::number(fill())));
    controller->setDesktopScheme(Scheme::light);
    QVERIFY(fill() < 60);
}

void TestStatusItemController::theStatusItemFollowsTheDesktopsStyleLive()
{
    // The portal is reached over the session bus, so the test is skipped without one.
    if (!SessionBus::connection())
        QSKIP("needs a session bus (the test runs under dbus-run-session)");
    FakeSettingsPortal portal;
    // The checks below expect the controller to read this starting value as light, and the later
    // announce(1) as dark.
    portal.colorScheme = 2;
    QVERIFY(portal.start());
    // AppMenus is built with an inert shortcut listener so that creating the status item needs no
    // real keyboard shortcut service.
    AppMenus menus({}, {std::make_shared<InertKeyboardShortcutListener>(), true, {}});
    menus.createStatusItem();
    StatusItemController *item = menus.statusItemController();
    QVERIFY(item && item->statusItem());
    const auto fill = [&] {
        return qGray(innerColor(item->statusItem()->icon()).rgb());
    };
    // The portal's answer, then each change it announces, redraws the symbol.
    QTRY_COMPARE_WITH_TIMEOUT(
            item->desktopScheme(), Scheme::light, QuillstemTest::hangBoundMs(5000));
    QVERIFY(fill() < 60);
    QVERIFY(portal.announce(1));
    QTRY_COMPARE_WITH_TIMEOUT(
            item->desktopScheme(), Scheme::dark, QuillstemTest::hangBoundMs(5000));
    QVERIFY2(fill() > 200, qPrintable(QString::number(fill())));
    QVERIFY(portal.announce(2));
    QTRY_COMPARE_WITH_TIMEOUT(
            item->desktopScheme(), Scheme::light, QuillstemTest::hangBoundMs(5000));
    QVERIFY(fill() < 60);
}

QS_REGISTER_TEST(TestStatusItemController);
#include "tst_StatusItemController.moc"
