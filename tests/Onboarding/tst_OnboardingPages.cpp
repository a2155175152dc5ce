/*
 * Drives the walkthrough's pages through OnboardingFixture and checks what each page shows,
 * enables and saves: the setup page while discovering, without Xcode, with one or two containers
 * and with empty lists, then saving, failed saves and the ready page. A second group checks the
 * animated pieces. Their clocks tick only while shown, and their still parts, shadows and rings
 * are drawn once per look and match what a plain QPainter or KitStyle's effect would draw. The
 * helpers in the anonymous namespace draw one plate three ways so the pictures can be compared
 * pixel by pixel. Each test builds its own fixture, usually calling open(), then scripting the
 * editor services, then goTo() and settle().
 */
#include "Look/Palette.h"
#include "OnboardingFixture.h"
#include "ViewModels/Onboarding/RippleRing.h"
#include "Views/Form/ConfigurationIconTile.h"
#include "Views/Form/ElidedText.h"
#include "Views/Onboarding/AnimatedQuillstemIcon.h"
#include "Views/Onboarding/OnboardingAnimationClock.h"
#include "Views/Onboarding/OnboardingBackdrop.h"
#include "Views/Onboarding/OnboardingFeatureTile.h"
#include "Views/Onboarding/OnboardingPipelineView.h"
#include "Views/Onboarding/OnboardingProgressDots.h"
#include "Views/Onboarding/OnboardingReadyPage.h"
#include "Views/Onboarding/OnboardingShadow.h"
#include "Views/Onboarding/OnboardingShadowEffect.h"
#include "Views/Onboarding/QuillstemIconRippleField.h"
#include "Views/Onboarding/QuillstemMenuBarPreview.h"
#include "WidgetKit/KitStyle.h"
#include "support/GalleryWriter.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QSignalSpy>

#include <cmath>

using Step = OnboardingStep;
using QuillstemTest::GalleryWriter;

namespace {

// A translucent rounded plate with a mark on it: what the walkthrough's shadows fall from.
class TranslucentPlate final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The corner radius 21.6 is plateCornerRadius(96) as stillFrames checks, and the white fill is
    // translucent (alpha 158), so the shadow drawn beneath shows through and any difference in it
    // reaches the compared pixels.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 21.6, 21.6);
        painter.fillPath(plate, QColor(255, 255, 255, 158));
        // An opaque mark inside the translucent plate, so the shadow's source has two alpha
        // levels, not one.
        painter.fillRect(QRectF(30, 30, 36, 20), QColor(10, 132, 255));
    }
};

// Who draws the plate's shadow.
enum class ShadowMaker { plainEffect, keptEffect, keptPicture };

// The plate on a light backdrop with its shadow.
QImage shadowedPlate(ShadowMaker maker)
{
    // A light grey of 236 on every channel, so a shadow darkens it measurably:
    // keptShadowsDrawAsThePlainEffect checks red below 236 under the plate.
    QWidget backdrop;
    backdrop.setAutoFillBackground(true);
    backdrop.setPalette(QPalette(QColor(236, 236, 236)));
    backdrop.resize(220, 220);
    auto *plate = new TranslucentPlate(&backdrop);
    // The plate's bottom edge is at 50 + 96 = 146, and its middle column is 62 + 48 = 110, so the
    // point (110, 152) falls in the shadow that the 9-pixel offset pushes below it.
    plate->setGeometry(62, 50, 96, 96);
    // All three makers get the same colour, blur radius and offset, so only who draws the shadow
    // can make the pictures differ.
    const QColor color(0, 0, 0, 41);
    switch (maker) {
    case ShadowMaker::plainEffect:
        KitStyle::setShadow(plate, color, 18, QPointF(0, 9));
        break;
    case ShadowMaker::keptEffect:
        OnboardingShadowEffect::attach(plate, color, 18, QPointF(0, 9));
        break;
    case ShadowMaker::keptPicture: {
        // As a moving piece draws itself: the plate with room for its shadow, made once.
        plate->hide();
        OnboardingShadow shadow(color, 18, QPointF(0, 9));
        // The plate's rect grown to take in the blur and the offset, rounded outward to whole
        // pixels by toAlignedRect.
        const QRect area = shadow.reach(QRectF(0, 0, 96, 96)).toAlignedRect();
        QImage source(area.size(), QImage::Format_ARGB32_Premultiplied);
        source.fill(Qt::transparent);
        // Shifting by -area.topLeft() puts the plate's own origin inside the image, leaving room
        // for the shadow on each side the reach extends to; no background flag is passed, so only
        // the plate's painting lands in the source.
        plate->render(&source, -area.topLeft(), QRegion(), QWidget::DrawChildren);
        QImage picture
                = backdrop.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&picture);
        // Adding area.topLeft() back undoes the shift, so the plate in the shadowed picture sits
        // exactly at its place on the backdrop.
        painter.drawImage(plate->pos() + area.topLeft(), shadow.shadowed(source));
        painter.end();
        // Converted to non-premultiplied ARGB32 as on the other path, so pixel() reads both
        // pictures alike.
        return picture.convertToFormat(QImage::Format_ARGB32);
    }
    }
    // The plainEffect and keptEffect cases end here: the graphics effect attached above draws the
    // shadow while the backdrop is grabbed.
    return backdrop.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The largest difference of any channel of any pixel.
int largestDifference(const QImage &a, const QImage &b)
{
    // Reads b at each of a's pixels, so b must be at least as large as a; callers compare the
    // sizes first. Identical or empty images give 0.
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // pixel() returns unpremultiplied channels, so a translucent pixel is compared by its
            // colour and alpha separately.
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst,
                              std::abs(qRed(p) - qRed(q)),
                              std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)),
                              std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return worst;
}

// Each item's text in order, so a whole menu compares against one list, e.g. {"My Mac", "iPhone
// 16"}.
QStringList entries(const QComboBox *box)
{
    QStringList result;
    for (int index = 0; index < box->count(); ++index)
        result << box->itemText(index);
    return result;
}

} // namespace

// The pages of the walkthrough and their parts, with still frames; every page is drawn into
// the gallery ("onboarding-*.png").
class TestOnboardingPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void setupWithoutAProject();
    void setupWhileDiscovering();
    // Qt Test runs each X_data first and then X once per row it adds, reading the columns by name
    // with QFETCH and QTEST.
    void setupWithAProject_data();
    void setupWithAProject();
    void setupWithEmptyLists();
    void setupWithoutXcode();
    void savingNeedsEverythingChosen();
    void aFailedSaveKeepsThePage_data();
    void aFailedSaveKeepsThePage();
    void readyPage();
    void menuBarPreview_data();
    void menuBarPreview();
    void stillFrames();
    void animationsRestWhileTheWindowIsMinimised();
    void keptShadowsDrawAsThePlainEffect_data();
    void keptShadowsDrawAsThePlainEffect();
    void shadowsAreBlurredOncePerLook();
    void movingPagesDrawTheirStillPartsOncePerLook();
    void ringsDrawAsThePainterDoes_data();
    void ringsDrawAsThePainterDoes();
    void featureTilesGrowWithTheirText();
    void gallery();
};

void TestOnboardingPages::setupWithoutAProject()
{
    OnboardingFixture f;
    f.open();
    // No project has been offered, so only the row for choosing one shows and the primary button
    // stays disabled.
    f.goTo(Step::setup);
    QCOMPARE(f.window()->currentPage()->objectName(), QStringLiteral("onboardingSetupPage"));
    QVERIFY(f.shows(QStringLiteral("setupChooseProjectRow")));
    QVERIFY(!f.shows(QStringLiteral("setupContainerRow")));
    QVERIFY(!f.shows(QStringLiteral("setupDetailsCard")));
    QVERIFY(!f.shows(QStringLiteral("setupErrorBox")));
    QVERIFY(!f.shows(QStringLiteral("setupLoading")));
    QVERIFY(!f.window()->primaryButton()->isEnabled());
    // The installation found, with its menu and "Other…".
    QCOMPARE(f.find<ElidedText>(QStringLiteral("setupXcodeCaption"))->text(),
             EditorSamples::xcode().developerDirectory);
    // The menu lists the one discovered installation by its name, while the caption shows its
    // developer directory.
    QVERIFY(f.shows(QStringLiteral("setupXcodeMenu")));
    QCOMPARE(entries(f.find<QComboBox>(QStringLiteral("setupXcodeMenu"))),
             QStringList{QStringLiteral("Xcode 16.4")});
    QVERIFY(f.shows(QStringLiteral("setupOtherXcode")));
    QVERIFY(!f.shows(QStringLiteral("setupChooseXcode")));

    // "Choose Project…" asks the editor's panel.
    f.offerProject();
    // offerProject comes first so the scripted panel has a project to answer with; projectPanels
    // counts how often the panel was asked for.
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("setupChooseProject")), Qt::LeftButton);
    QCOMPARE(f.scripted->projectPanels, 1);
    // Waits for the editor's loads for the chosen project, after which the container row and
    // details card appear.
    QVERIFY(OnboardingFixture::settle(*f.editor()));
    QVERIFY(f.shows(QStringLiteral("setupContainerRow")));
    QVERIFY(f.shows(QStringLiteral("setupDetailsCard")));
}

void TestOnboardingPages::setupWhileDiscovering()
{
    OnboardingFixture f;
    // Holding discovery keeps its request pending, so the loading state can be looked at before
    // any installation is known.
    ScriptedEditorServices::hold(f.scripted->discovery);
    f.controller->showWindow();
    f.goTo(Step::setup);
    // While discovery is held, the editor reports that it is loading and the Xcode menu and the
    // button for choosing Xcode are both hidden.
    QVERIFY(f.editor()->isLoading());
    QVERIFY(f.shows(QStringLiteral("setupLoading")));
    QCOMPARE(f.find(QStringLiteral("setupLoading"))->toolTip(),
             QStringLiteral("Quillstem is asking Xcode for project details."));
    QCOMPARE(f.find<ElidedText>(QStringLiteral("setupXcodeCaption"))->text(),
             QStringLiteral("Scanning installed applications"));
    QVERIFY(f.shows(QStringLiteral("setupLookingForXcode")));
    QVERIFY(!f.shows(QStringLiteral("setupXcodeMenu")));
    QVERIFY(!f.shows(QStringLiteral("setupChooseXcode")));
    QVERIFY(!f.window()->primaryButton()->isEnabled());

    // Answering the held request with one installation ends the loading state; settle then waits
    // for what follows from it.
    f.scripted->discovery.pending().first()->answerNow({EditorSamples::xcode()});
    QVERIFY(OnboardingFixture::settle(*f.editor()));
    QVERIFY(!f.shows(QStringLiteral("setupLoading")));
    QVERIFY(f.shows(QStringLiteral("setupXcodeMenu")));
}

void TestOnboardingPages::setupWithAProject_data()
{
    QTest::addColumn<QList<ProjectContainer>>("containers");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("detected");
    // A lone project shows the "folder" symbol and a lone workspace "square.stack.3d.up"; with a
    // workspace listed before a project, the workspace is the one shown, and the row for switching
    // to the other appears.
    QTest::newRow("one project") << QList<ProjectContainer>{EditorSamples::project()} << "folder"
                                 << "App" << false;
    QTest::newRow("one workspace")
            << QList<ProjectContainer>{EditorSamples::workspace(QStringLiteral("Suite"))}
            << "square.stack.3d.up"
            << "Suite" << false;
    QTest::newRow("a workspace and a project")
            << QList<ProjectContainer>{EditorSamples::workspace(QStringLiteral("App")),
                                       EditorSamples::project()}
            << "square.stack.3d.up"
            << "App" << true;
}

void TestOnboardingPages::setupWithAProject()
{
    QFETCH(QList<ProjectContainer>, containers);
    OnboardingFixture f;
    f.open();
    f.scripted->projectChoice = QUrl::fromLocalFile(QStringLiteral("/Projects/App"));
    // Keyed by the URL the scripted panel returns, so choosing the project makes the services
    // answer with this row's containers.
    f.scripted->containers.insert(*f.scripted->projectChoice, containers);
    f.goTo(Step::setup);
    QVERIFY(OnboardingFixture::chooseProject(*f.editor()));

    QTEST(f.find<ConfigurationIconTile>(QStringLiteral("setupContainerTile"))->symbolName(),
          "symbol");
    QTEST(f.find<ElidedText>(QStringLiteral("setupContainerName"))->text(), "name");
    QCOMPARE(f.find<ElidedText>(QStringLiteral("setupContainerPath"))->text(),
             containers.first().path);
    QTEST(f.shows(QStringLiteral("setupDetectedContainerRow")), "detected");
    // Only the two-container row has a detected-container menu to check and switch.
    if (containers.size() > 1) {
        auto *detected = f.find<QComboBox>(QStringLiteral("setupDetectedContainerMenu"));
        QCOMPARE(entries(detected),
                 QStringList({QStringLiteral("App.xcworkspace"), QStringLiteral("App.xcodeproj")}));
        QCOMPARE(detected->currentData().toString(), containers.first().path);
        // Choosing the other one goes through the editor.
        detected->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt emits only for the user's choice, so
        // the test emits it by hand as the user's pick would.
        Q_EMIT detected->activated(1);
        QCOMPARE(f.editor()->selectedContainerID(), containers.at(1).path);
    }

    auto *scheme = f.find<QComboBox>(QStringLiteral("setupSchemeMenu"));
    auto *destination = f.find<QComboBox>(QStringLiteral("setupDestinationMenu"));
    auto *build = f.find<QComboBox>(QStringLiteral("setupBuildConfigurationMenu"));
    // Scheme, destination and build configuration menus fill in only once the editor's loads for
    // the container have settled.
    QVERIFY(OnboardingFixture::settle(*f.editor()));
    QCOMPARE(entries(scheme), QStringList{QStringLiteral("App")});
    QCOMPARE(entries(destination),
             QStringList({QStringLiteral("My Mac"), QStringLiteral("iPhone 16")}));
    QCOMPARE(destination->currentData().toString(), f.editor()->selectedDestinationID());
    // The item data is the identifier the editor keeps as the selected destination, as the check
    // after switching to it shows.
    QCOMPARE(destination->itemData(1).toString(), QStringLiteral("iOS Simulator|SIM-16"));
    QCOMPARE(entries(build), QStringList({QStringLiteral("Debug"), QStringLiteral("Release")}));
    for (QComboBox *menu : {scheme, destination, build})
        QCOMPARE(menu->width(), 255);

    // The name field: the suggestion as placeholder while the draft's name is empty.
    auto *name = f.find<QLineEdit>(QStringLiteral("setupNameField"));
    QCOMPARE(name->accessibleName(), QStringLiteral("Configuration name"));
    // With the name empty, the placeholder joins the scheme and the destination, e.g. "App" and
    // "My Mac" give "App — My Mac", and it follows a new destination.
    QCOMPARE(name->placeholderText(), QStringLiteral("App — My Mac"));
    destination->setCurrentIndex(1);
    Q_EMIT destination->activated(1);
    QCOMPARE(f.editor()->selectedDestinationID(), QStringLiteral("iOS Simulator|SIM-16"));
    QCOMPARE(name->placeholderText(), QStringLiteral("App — iPhone 16"));
    build->setCurrentIndex(1);
    Q_EMIT build->activated(1);
    QCOMPARE(f.editor()->selectedBuildConfiguration(), QStringLiteral("Release"));
    QVERIFY(f.window()->primaryButton()->isEnabled());
}

void TestOnboardingPages::setupWithEmptyLists()
{
    OnboardingFixture f;
    f.open();
    f.offerProject();
    // Holding the scheme request keeps the menus on their loading entries and the name placeholder
    // on its generic text.
    ScriptedEditorServices::hold(f.scripted->schemes);
    f.goTo(Step::setup);
    f.editor()->chooseProject();
    auto *scheme = f.find<QComboBox>(QStringLiteral("setupSchemeMenu"));
    auto *destination = f.find<QComboBox>(QStringLiteral("setupDestinationMenu"));
    auto *name = f.find<QLineEdit>(QStringLiteral("setupNameField"));
    QVERIFY(f.editor()->isLoading());
    QCOMPARE(entries(scheme), QStringList{QStringLiteral("Loading…")});
    QCOMPARE(entries(destination), QStringList{QStringLiteral("Loading…")});
    QCOMPARE(name->placeholderText(), QStringLiteral("Untitled Configuration"));

    // An empty answer, with no schemes and no destinations, turns each menu into a single
    // explanatory entry and leaves nothing that can be saved.
    f.scripted->schemes.pending().first()->answerNow(SchemeList{{}, {}});
    QVERIFY(OnboardingFixture::settle(*f.editor()));
    QCOMPARE(entries(scheme), QStringList{QStringLiteral("No Schemes Found")});
    QCOMPARE(entries(destination), QStringList{QStringLiteral("No Runnable Destinations")});
    QVERIFY(!f.window()->primaryButton()->isEnabled());
}

void TestOnboardingPages::setupWithoutXcode()
{
    OnboardingFixture f;
    // Discovery completes with an empty list rather than no answer, so the page shows the
    // missing-Xcode state and not the loading one.
    f.scripted->discovery.script = [](const QStringList &) {
        return std::optional<QList<XcodeInstallation>>(QList<XcodeInstallation>{});
    };
    f.open();
    f.goTo(Step::setup);
    QCOMPARE(f.find<ElidedText>(QStringLiteral("setupXcodeCaption"))->text(),
             QStringLiteral("A complete Xcode installation is required"));
    QVERIFY(f.shows(QStringLiteral("setupChooseXcode")));
    QVERIFY(!f.shows(QStringLiteral("setupLookingForXcode")));
    QVERIFY(f.shows(QStringLiteral("setupErrorBox")));
    QCOMPARE(f.find<QLabel>(QStringLiteral("setupErrorText"))->text(),
             QStringLiteral("No full Xcode installation was found. Choose Xcode manually."));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("setupChooseXcode")), Qt::LeftButton);
    // The button asks for the editor's panel for choosing Xcode, counted by xcodePanels.
    QCOMPARE(f.scripted->xcodePanels, 1);
}

void TestOnboardingPages::savingNeedsEverythingChosen()
{
    OnboardingFixture f;
    f.open();
    f.goTo(Step::setup);
    QVERIFY(!f.editor()->canSave());
    QVERIFY(!f.window()->primaryButton()->isEnabled());
    // Return does nothing while the button is disabled.
    QTest::keyClick(f.window(), Qt::Key_Return);
    QCOMPARE(f.flow()->step(), Step::setup);
    QVERIFY(f.store.snapshot().configurations.isEmpty());

    f.offerProject();
    QVERIFY(OnboardingFixture::chooseProject(*f.editor()));
    QVERIFY(f.window()->primaryButton()->isEnabled());
    // Once it can save, Return saves, activates and moves on with the saved name.
    QTest::keyClick(f.window(), Qt::Key_Return);
    // settleSetup waits for the save that Return started before the step and store are checked.
    f.settleSetup();
    QCOMPARE(f.flow()->step(), Step::ready);
    QCOMPARE(f.store.snapshot().configurations.size(), 1);
    const RunnerConfiguration saved = f.store.snapshot().configurations.first();
    QCOMPARE(f.store.snapshot().activeConfigurationID, saved.id);
    // No name was typed, so the saved name is the suggestion the placeholder showed.
    QCOMPARE(saved.name, QStringLiteral("App — My Mac"));
    QCOMPARE(f.flow()->configuredProjectName(), saved.name);
    auto *page = qobject_cast<OnboardingReadyPage *>(f.window()->currentPage());
    QVERIFY(page);
    QCOMPARE(page->configurationName(), saved.name);
    QCOMPARE(page->preview()->configurationName(), saved.name);
}

void TestOnboardingPages::aFailedSaveKeepsThePage_data()
{
    QTest::addColumn<bool>("diskFails");
    QTest::addColumn<QString>("message");
    QTest::newRow("the editor refuses the values")
            << false << "Environment line 1 must use KEY=VALUE format.";
    QTest::newRow("the store cannot write") << true << "No space left on device";
}

void TestOnboardingPages::aFailedSaveKeepsThePage()
{
    QFETCH(bool, diskFails);
    QFETCH(QString, message);
    OnboardingFixture f;
    f.open();
    f.offerProject();
    f.goTo(Step::setup);
    QVERIFY(OnboardingFixture::chooseProject(*f.editor()));
    if (diskFails)
        f.writesFail = true;
    else
        f.editor()->setEnvironmentOverridesText(QStringLiteral("NOT A PAIR"));
    // Kept so the check below shows the failed save leaves the very same page widget in place.
    QWidget *page = f.window()->currentPage();

    f.click(f.window()->primaryButton());
    QCOMPARE(f.flow()->step(), Step::setup);
    QCOMPARE(f.window()->currentPage(), page);
    // The dots still report the setup step, the third of three.
    QCOMPARE(f.window()->progressDots()->accessibleName(),
             QStringLiteral("Onboarding step 3 of 3"));
    QVERIFY(f.shows(QStringLiteral("setupErrorBox")));
    QVERIFY2(f.find<QLabel>(QStringLiteral("setupErrorText"))->text().contains(message),
             qPrintable(f.find<QLabel>(QStringLiteral("setupErrorText"))->text()));

    // Only the disk failure can succeed on a retry with the same values; the rejected environment
    // would fail again.
    if (!diskFails)
        return;
    // Once the disk takes it, the same button goes on.
    f.writesFail = false;
    f.click(f.window()->primaryButton());
    QCOMPARE(f.flow()->step(), Step::ready);
    QCOMPARE(f.store.snapshot().configurations.size(), 1);
    // After the successful retry the store has nothing left waiting to be written.
    QVERIFY(!f.store.hasPendingPersistence());
}

void TestOnboardingPages::readyPage()
{
    const QString longName = QStringLiteral("A configuration with a very long name that cannot "
                                            "possibly fit on one line of the ready page — iPhone "
                                            "16 Pro Max");
    OnboardingFixture f;
    f.open();
    // No recorded name shows "Your project".
    f.goTo(Step::ready);
    auto *page = qobject_cast<OnboardingReadyPage *>(f.window()->currentPage());
    QVERIFY(page);
    QCOMPARE(page->configurationName(), QStringLiteral("Your project"));
    // Still frames: the badge at full size and opacity as soon as the page shows.
    QVERIFY(page->isPresented());
    QCOMPARE(page->badgeScale(), 1.0);
    QCOMPARE(page->badgeOpacity(), 1.0);

    f.goTo(Step::setup);
    // changeWithoutAnimation swaps in the new ready page at once, so currentPage is already the
    // page for the long name.
    f.window()->changeWithoutAnimation([&] { f.flow()->finishSetup(longName); });
    page = qobject_cast<OnboardingReadyPage *>(f.window()->currentPage());
    QVERIFY(page);
    // The long name is elided in the middle, keeping its start and its end on the one line.
    QVERIFY(page->nameText()->isElided());
    QVERIFY(page->nameText()->shownText().contains(QStringLiteral("…")));
    QVERIFY(page->nameText()->shownText().startsWith(QStringLiteral("A configuration")));
    QVERIFY(page->nameText()->shownText().endsWith(QStringLiteral("Max")));
    QCOMPARE(page->preview()->configurationName(), longName);

    // With motion the badge springs in from 0.68 and transparent.
    OnboardingReadyPage moving(QStringLiteral("Alpha"), false);
    QCOMPARE(moving.badgeScale(), OnboardingReadyPage::hiddenBadgeScale);
    QCOMPARE(moving.badgeOpacity(), 0.0);
    moving.show();
    QVERIFY(moving.isPresented());
    // QTRY_VERIFY polls while the event loop runs, giving the spring time to settle at full scale.
    QTRY_VERIFY(moving.isBadgeSettled());
    QCOMPARE(moving.badgeScale(), 1.0);
}

void TestOnboardingPages::menuBarPreview_data()
{
    QTest::addColumn<std::optional<QString>>("name");
    QTest::addColumn<QString>("callout");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("no configuration") << std::optional<QString>() << "Quillstem will wait here"
                                      << "Quillstem play icon in the panel.";
    QTest::newRow("a configuration")
            << std::optional<QString>(QStringLiteral("App — iPhone 16"))
            << "App — iPhone 16 is active here"
            << "Quillstem play icon in the panel. App — iPhone 16 is the active configuration.";
}

void TestOnboardingPages::menuBarPreview()
{
    QFETCH(std::optional<QString>, name);
    QuillstemMenuBarPreview preview(name, true);
    QTEST(preview.callout()->text(), "callout");
    QTEST(preview.accessibleName(), "spoken");
    QCOMPARE(preview.width(), 520);
    // The play icon is highlighted only once the preview is shown.
    QVERIFY(!preview.highlightsQuillstem());
    preview.show();
    QVERIFY(preview.highlightsQuillstem());
    // Under reduced motion the play icon is simply highlighted.
    QCOMPARE(preview.highlight(), 1.0);
    // The arrow stands under the play icon: both 30 wide, 14 in from the trailing edge.
    QWidget *arrow = preview.callout()->parentWidget()->childAt(
            preview.width() - 14 - 15, preview.callout()->geometry().center().y());
    QVERIFY(arrow);
    QCOMPARE(arrow->width(), 30);
    // QRect::right() is inclusive, hence + 1: the arrow spans 476 to 505 and ends at 520 − 14 =
    // 506.
    QCOMPARE(arrow->geometry().right() + 1, preview.width() - 14);

    QuillstemMenuBarPreview moving(name, false);
    moving.show();
    // With motion the highlight starts near zero and rises as it pulses.
    QVERIFY(moving.highlight() < 0.01);
}

void TestOnboardingPages::stillFrames()
{
    // Under reduced motion the plate does not float and the ripple clock does not tick.
    AnimatedQuillstemIcon icon(96, true);
    icon.show();
    QCOMPARE(icon.plateOffset(), 0.0);
    // Each size scales with the icon's 96: the stack 1.75 times it (168), the ripple field 1.9
    // times (182.4), the plate's corner 0.225 times (21.6) and the image 0.82 times (78.72).
    QCOMPARE(AnimatedQuillstemIcon::stackSide(96), 168.0);
    QCOMPARE(icon.rippleField()->fieldSide(), 182.4);
    QCOMPARE(AnimatedQuillstemIcon::plateCornerRadius(96), 21.6);
    QCOMPARE(AnimatedQuillstemIcon::imageSide(96), 78.72);
    QVERIFY(!icon.rippleField()->clock()->isTicking());
    // The plate is centred vertically in the icon, with its offset rounded to a whole pixel.
    QCOMPARE(icon.plateGeometry().y(), qRound((icon.height() - 96) / 2.0));
    QCOMPARE(icon.plateGeometry().size(), QSize(96, 96));

    OnboardingPipelineView pipeline(true);
    pipeline.show();
    QVERIFY(!pipeline.clock()->isTicking());
    // Still, none of the four stages shows any activity.
    for (int stage = 0; stage < 4; ++stage)
        QCOMPARE(pipeline.activity(stage), PipelineStageActivity());
    // Three chevrons for the gaps between four stages.
    QCOMPARE(pipeline.findChildren<QWidget *>(QStringLiteral("pipelineChevron")).size(), 3);
    QCOMPARE(pipeline.accessibleName(),
             QStringLiteral("Your code, Quillstem saved run target, Xcode build, then your app "
                            "launches"));

    // With motion the clocks tick only while shown, and the pipeline starts anew on each show.
    OnboardingPipelineView moving(false);
    QVERIFY(!moving.clock()->isTicking());
    moving.show();
    QVERIFY(moving.clock()->isTicking());
    // Showing starts the pipeline over, so the first stage is active at once.
    QVERIFY(moving.activity(0).isActive);
    moving.hide();
    QVERIFY(!moving.clock()->isTicking());
    AnimatedQuillstemIcon floating(96, false);
    floating.show();
    QVERIFY(floating.rippleField()->clock()->isTicking());
    // With motion the plate has already floated off its rest position once shown.
    QVERIFY(floating.plateOffset() > 0);
}

void TestOnboardingPages::animationsRestWhileTheWindowIsMinimised()
{
    QWidget window;
    auto *icon = new AnimatedQuillstemIcon(96, false, &window);
    auto *preview = new QuillstemMenuBarPreview(std::nullopt, false, &window);
    // Moved below the icon so the two children sit side by side in the one window.
    preview->move(0, icon->height());
    auto *highlight = preview->findChild<QWidget *>(QStringLiteral("menuBarPlayHighlight"));
    QVERIFY(highlight);
    // The pulsing highlight runs on its own clock, found as a child of the highlight widget.
    auto *previewClock = highlight->findChild<OnboardingAnimationClock *>();
    QVERIFY(previewClock);
    window.show();
    QVERIFY(icon->rippleField()->clock()->isTicking());
    QVERIFY(previewClock->isTicking());
    // Minimising the parent window stops both clocks, and restoring it starts them again.
    window.showMinimized();
    QVERIFY(!icon->rippleField()->clock()->isTicking());
    QVERIFY(!previewClock->isTicking());
    window.showNormal();
    QVERIFY(icon->rippleField()->clock()->isTicking());
    QVERIFY(previewClock->isTicking());
    // The icon's own clock only tells the plate's time: the rings' frames move the plate.
    QVERIFY(!icon->findChild<OnboardingAnimationClock *>(QString(), Qt::FindDirectChildrenOnly)
                     ->isTicking());
}

void TestOnboardingPages::keptShadowsDrawAsThePlainEffect_data()
{
    QTest::addColumn<ShadowMaker>("maker");
    QTest::newRow("effect on a still widget") << ShadowMaker::keptEffect;
    QTest::newRow("picture of a moving one") << ShadowMaker::keptPicture;
}

void TestOnboardingPages::keptShadowsDrawAsThePlainEffect()
{
    QFETCH(ShadowMaker, maker);
    // The plain KitStyle effect is the reference each kept way of drawing must match.
    const QImage plain = shadowedPlate(ShadowMaker::plainEffect);
    const QImage kept = shadowedPlate(maker);
    // Same size first, since largestDifference reads the second image at each pixel of the first.
    QCOMPARE(kept.size(), plain.size());
    // Compositing the shadow and the plate first may round differently by one level.
    const int worst = largestDifference(plain, kept);
    QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
    // And there is a shadow to compare: below the plate it is darker than the backdrop.
    QVERIFY(qRed(plain.pixel(110, 152)) < 236);
}

void TestOnboardingPages::shadowsAreBlurredOncePerLook()
{
    AnimatedQuillstemIcon icon(96, false);
    icon.show();
    QuillstemMenuBarPreview preview(std::nullopt, false);
    preview.show();
    auto *barShadow = qobject_cast<OnboardingShadowEffect *>(preview.bar()->graphicsEffect());
    QVERIFY(barShadow);
    // Remembered to prove the preview's frames moved on while the blur count stayed the same.
    const qreal highlightBefore = preview.highlight();

    // Frames go by: the plate floats, the rings grow and the play icon pulses.
    QSignalSpy frames(icon.rippleField()->clock(), &OnboardingAnimationClock::ticked);
    for (int frame = 0; frame < 3; ++frame) {
        QVERIFY(frames.wait(QuillstemTest::hangBoundMs(5000)));
        icon.grab();
        preview.grab();
    }
    QVERIFY(preview.highlight() != highlightBefore);
    // Three frames painted, but the plate's shadow and the bar's shadow each blurred only once.
    QCOMPARE(icon.plateShadowBlurCount(), 1);
    QCOMPARE(barShadow->blurCount(), 1);
    // The floating plate carries no effect: its picture is put back at each place.
    QVERIFY(!icon.plate()->graphicsEffect());

    // A new look is blurred anew, once.
    icon.plate()->setPalette(QPalette(Qt::black));
    icon.grab();
    icon.grab();
    QCOMPARE(icon.plateShadowBlurCount(), 2);
    preview.bar()->setPalette(QPalette(Qt::black));
    preview.grab();
    preview.grab();
    QCOMPARE(barShadow->blurCount(), 2);
}

void TestOnboardingPages::movingPagesDrawTheirStillPartsOncePerLook()
{
    QWidget window;
    window.resize(860, 360);
    // The backdrop fills the window beneath the pipeline and the icon, so it is repainted with
    // each of their frames.
    auto *backdrop = new OnboardingBackdrop(&window);
    backdrop->setGeometry(window.rect());
    auto *pipeline = new OnboardingPipelineView(false, &window);
    pipeline->move(20, 20);
    auto *icon = new AnimatedQuillstemIcon(96, false, &window);
    icon->move(20, 160);
    window.show();
    // The window must be exposed before the clocks tick and grabs paint real frames.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // A stage glows through its steps: each step is drawn once for all tiles and all frames.
    QSignalSpy frames(pipeline->clock(), &OnboardingAnimationClock::ticked);
    for (int frame = 0; frame < 12; ++frame) {
        QVERIFY(frames.wait(QuillstemTest::hangBoundMs(5000)));
        window.grab();
    }
    // The steps the pipeline has been through so far, the elapsed time at its frame rate rounded:
    // at a rate of 30 and 0.4 s elapsed that is 12, allowing at most 14 pictures.
    const int stepsSoFar = int(std::lround(pipeline->clock()->elapsedSeconds()
                                           * OnboardingPipelineView::framesPerSecond));
    // The slack of two covers rounding of the elapsed time and the first picture drawn before the
    // clock starts.
    QVERIFY2(pipeline->tilePicturesDrawn() <= stepsSoFar + 2,
             qPrintable(QStringLiteral("%1 pictures over %2 steps")
                                .arg(pipeline->tilePicturesDrawn())
                                .arg(stepsSoFar)));
    // However many frames went by, the still backdrop was drawn only once.
    QCOMPARE(backdrop->drawCount(), 1);

    // A new look draws the backdrop anew, once.
    window.setPalette(QPalette(Qt::black));
    window.grab();
    window.grab();
    QCOMPARE(backdrop->drawCount(), 2);
}

void TestOnboardingPages::ringsDrawAsThePainterDoes_data()
{
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<qreal>("ratio");
    // Rows pick times with one or three rings and a device pixel ratio of 1 or 2, so high-density
    // drawing is compared too.
    QTest::newRow("first ring alone, small") << 0.3 << qreal(1);
    QTest::newRow("three rings") << 1.7 << qreal(1);
    QTest::newRow("first ring at its widest") << 2.38 << qreal(1);
    QTest::newRow("three rings, double density") << 3.1 << qreal(2);
}

void TestOnboardingPages::ringsDrawAsThePainterDoes()
{
    QFETCH(double, elapsed);
    QFETCH(qreal, ratio);
    const qreal iconSize = 96;
    // The ripple field's side rounded up to whole pixels, e.g. 182.4 becomes 183.
    const int side = int(std::ceil(RippleRing::fieldFactor * iconSize));
    const auto blank = [&] {
        // The image holds side × ratio device pixels while the ratio lets both drawings use
        // logical coordinates.
        QImage image(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        return image;
    };
    QImage painted = blank();
    {
        QPainter painter(&painted);
        painter.setRenderHint(QPainter::Antialiasing);
        // The reference drawing: a plain antialiased QPainter stroking each ring that
        // RippleRing::at gives for this time.
        const QPen pen(Palette::withOpacity(Palette::onboardingAccent(), RippleRing::strokeOpacity),
                       RippleRing::strokeWidth);
        const QPointF center(side / 2.0, side / 2.0);
        for (const RippleRing &ring : RippleRing::at(elapsed, iconSize)) {
            painter.setOpacity(ring.layerOpacity);
            painter.setPen(pen);
            painter.drawEllipse(center, ring.diameter / 2, ring.diameter / 2);
        }
    }
    QImage drawn = blank();
    // The ripple field's own frame drawing, onto an identical blank image.
    QuillstemIconRippleField::drawFrame(drawn, elapsed, iconSize);
    // Each pixel within a third of the ring's own opacity (23 % at most, about 59 levels): the
    // painter's thin circles come out a little thinner on the diagonals, so an edge pixel there
    // is fainter. A ring out of place by a pixel differs by the whole ring.
    const int peak = qRound(255 * RippleRing::strokeOpacity * RippleRing::peakLayerOpacity);
    const int worst = largestDifference(painted, drawn);
    QVERIFY2(worst <= peak * 3 / 10, qPrintable(QString::number(worst)));
    // Total alpha of each image in 64 bits, so the amount of ink can be compared even when single
    // edge pixels differ.
    qint64 paintedAlpha = 0;
    qint64 drawnAlpha = 0;
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
            paintedAlpha += qAlpha(painted.pixel(x, y));
            drawnAlpha += qAlpha(drawn.pixel(x, y));
        }
    }
    // About as much ink in all: the painter's rings lose a few hundredths of theirs.
    QVERIFY2(std::abs(paintedAlpha - drawnAlpha) <= paintedAlpha / 12,
             qPrintable(QStringLiteral("%1 against %2").arg(drawnAlpha).arg(paintedAlpha)));
}

void TestOnboardingPages::featureTilesGrowWithTheirText()
{
    OnboardingFeatureTile shortTile(QStringLiteral("play.fill"),
                                    QStringLiteral("One-click runs"),
                                    QStringLiteral("Short."));
    // Shown at a width of 230, a one-line detail gives the tile its least height of 136.
    GalleryWriter::showAtSize(&shortTile, 230);
    QCOMPARE(shortTile.height(), 136);
    QString long_;
    for (int i = 0; i < 12; ++i)
        long_ += QStringLiteral("A detail that keeps going. ");
    OnboardingFeatureTile longTile(QStringLiteral("play.fill"), QStringLiteral("Long"), long_);
    GalleryWriter::showAtSize(&longTile, 230);
    QVERIFY(longTile.height() > 136);
    // The long detail's label ends inside the tile, so the tile grew to hold all of its text.
    QVERIFY(longTile.detailLabel()->geometry().bottom() < longTile.height());
    QCOMPARE(longTile.titleLabel()->text(), QStringLiteral("Long"));
}

void TestOnboardingPages::gallery()
{
    GalleryWriter writer(QStringLiteral("onboarding"));
    OnboardingFixture f;
    f.open();
    const auto save = [&](const QString &name) {
        // Each frame is saved with the page change finished and the dots at rest, so the gallery
        // holds still pictures.
        f.window()->pageArea()->finishTransition();
        QTRY_VERIFY(!f.window()->progressDots()->isAnimating());
        QVERIFY2(writer.save(f.window(), name), qPrintable(name));
    };
    save(QStringLiteral("welcome"));
    f.goTo(Step::workflow);
    save(QStringLiteral("workflow"));
    f.goTo(Step::setup);
    save(QStringLiteral("setup"));

    // A workspace and a project, so the setup-project frame shows the row for switching the
    // detected container.
    f.scripted->projectChoice = QUrl::fromLocalFile(QStringLiteral("/Projects/App"));
    f.scripted->containers.insert(
            *f.scripted->projectChoice,
            QList<ProjectContainer>{EditorSamples::workspace(QStringLiteral("App")),
                                    EditorSamples::project()});
    QVERIFY(OnboardingFixture::chooseProject(*f.editor()));
    save(QStringLiteral("setup-project"));
    // The bad environment line makes the next save fail, giving the error frame; it is cleared
    // afterwards so the following click saves.
    f.editor()->setEnvironmentOverridesText(QStringLiteral("NOT A PAIR"));
    f.click(f.window()->primaryButton());
    save(QStringLiteral("setup-error"));
    f.editor()->setEnvironmentOverridesText(QString());

    f.click(f.window()->primaryButton());
    QCOMPARE(f.flow()->step(), Step::ready);
    save(QStringLiteral("ready"));
    f.goTo(Step::setup);
    f.window()->changeWithoutAnimation([&] {
        f.flow()->finishSetup(QStringLiteral("A configuration with a very long name that cannot "
                                             "fit on one line of the ready page — iPhone 16 Pro "
                                             "Max"));
    });
    save(QStringLiteral("ready-long-name"));
    f.goTo(Step::menuBarReminder);
    save(QStringLiteral("reminder"));

    // A second fixture whose discovery finds no Xcode, for the page's missing-Xcode frame.
    OnboardingFixture empty;
    empty.scripted->discovery.script = [](const QStringList &) {
        return std::optional<QList<XcodeInstallation>>(QList<XcodeInstallation>{});
    };
    empty.open();
    empty.goTo(Step::setup);
    empty.window()->pageArea()->finishTransition();
    QTRY_VERIFY(!empty.window()->progressDots()->isAnimating());
    QVERIFY(writer.save(empty.window(), QStringLiteral("setup-no-xcode")));
}

QS_REGISTER_TEST(TestOnboardingPages);

#include "tst_OnboardingPages.moc"
