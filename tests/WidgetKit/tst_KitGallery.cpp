/*
 * Renders each family of widget-kit widgets into a "settings-<name>.png" image, in the gallery
 * folder when one is set and otherwise in a temporary folder that disappears with the test.
 * initTestCase must run first: it sets the target folder and installs a symbol resolver that
 * records every name it cannot draw in m_unresolved. Each test builds a widget tree and hands it
 * to save, which takes ownership, renders it, checks that something besides the background was
 * drawn and that no symbol went unresolved, writes the file and adds its name to m_saved.
 * cleanupTestCase removes the resolver and lists the saved files.
 */
#include "FakeDefaults.h"
#include "KitTestSupport.h"
#include "Look/SymbolImages.h"
#include "WidgetKit/Card.h"
#include "WidgetKit/CardDivider.h"
#include "WidgetKit/CardMessage.h"
#include "WidgetKit/CardRow.h"
#include "WidgetKit/CardSubRow.h"
#include "WidgetKit/DefaultsSelectionRow.h"
#include "WidgetKit/DefaultsToggleRow.h"
#include "WidgetKit/HeldKeysNotice.h"
#include "WidgetKit/IconBadge.h"
#include "WidgetKit/NoticeCard.h"
#include "WidgetKit/PaneLayout.h"
#include "WidgetKit/PaneScaffold.h"
#include "WidgetKit/SectionLabel.h"
#include "WidgetKit/SidebarSplitView.h"
#include "WidgetKit/StatusFooter.h"
#include "WidgetKit/SymbolResolver.h"
#include "WidgetKit/ToggleRow.h"
#include "support/Gallery.h"
#include "support/TestMain.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

// Renders every widget family of the widget kit to PNG files ("settings-*.png") so a reviewer
// can look at them, in the gallery folder (support/Gallery.h). Without one they go to a temporary
// folder and the test only checks that each one renders. Symbols resolve through the
// application's own lookup, as in the settings window, so the pictures show the real drawings;
// a name it cannot draw fails the picture rather than leaving a blank badge.

namespace {

// Two-stop gradients for badges; the single colours below are tints for notices and card messages.
const QList<QColor> galleryBlue{QColor(64, 156, 255), QColor(0, 102, 221)};
const QList<QColor> green{QColor(52, 199, 89), QColor(36, 138, 61)};
const QList<QColor> orange{QColor(255, 159, 10), QColor(255, 94, 0)};
const QList<QColor> purple{QColor(191, 90, 242), QColor(137, 68, 171)};
const QColor systemOrange(255, 149, 0);
const QColor systemBlue(0, 122, 255);
const QColor systemRed(255, 59, 48);

// Returns a new page that the caller owns; the layout reparents each widget into it. The page
// fills its own background, so the top-left pixel that save compares against is a real background
// colour.
QWidget *padded(const QList<QWidget *> &widgets, int spacing = 14)
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(28, 24, 28, 28);
    layout->setSpacing(spacing);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    return page;
}

// No margins, so the padded page alone sets the space around the titled card; the 8-pixel spacing
// only separates the label from the card.
QWidget *section(const QString &title, QWidget *card)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new SectionLabel(title));
    layout->addWidget(card);
    return box;
}

// Builds a new card on every call because a widget can have only one parent, and cards,
// paneScaffold, splitView's pane factory and heldKeysNotice each need their own copy. It covers a
// badged row with a button, toggles that start on and off, a sub-row, a row with no symbol and an
// empty gradient, and a wrapping message.
Card *sampleCard()
{
    return new Card({
            new CardRow(QStringLiteral("terminal.fill"),
                        galleryBlue,
                        QStringLiteral("Command-line tool"),
                        QStringLiteral(
                                "Installed at /usr/local/bin/quillstem. Agents and terminals can "
                                "start and stop runs through it."),
                        new QPushButton(QStringLiteral("Reinstall…"))),
            new CardDivider(52),
            new ToggleRow(QStringLiteral("bell.badge.fill"),
                          orange,
                          QStringLiteral("Failure notifications"),
                          QStringLiteral("Tell me when a build or run fails."),
                          true),
            new CardDivider(52),
            new ToggleRow(QStringLiteral("dock.rectangle"),
                          purple,
                          QStringLiteral("Show in Dock"),
                          std::nullopt,
                          false),
            new CardSubRow(QStringLiteral("Shortcut"),
                           52,
                           new QPushButton(QStringLiteral("Record Shortcut"))),
            new CardDivider(0),
            new CardRow(std::nullopt,
                        {},
                        QStringLiteral("A row without badge"),
                        QStringLiteral("Its text starts at the card's padding."),
                        new QPushButton(QStringLiteral("Open"))),
            new CardMessage(
                    QStringLiteral("info.circle.fill"),
                    systemBlue,
                    QStringLiteral(
                            "A message line inside a card wraps onto as many lines as it needs "
                            "and can be selected and copied.")),
    });
}

} // namespace

class TestKitGallery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void badges();
    void cards();
    void notices();
    void defaultsRows();
    void paneScaffold();
    void footers();
    void splitView();
    void heldKeysNotice();

private:
    void save(QWidget *widget, const QString &name, int width);

    // Fallback folder used when no gallery folder is set; QTemporaryDir removes it when the test
    // object is destroyed.
    QTemporaryDir m_temporary;
    QString m_folder;
    QStringList m_saved;
    // Symbol names the resolver could not draw. Nothing clears this list, so one unresolved name
    // also fails every picture saved after it.
    QStringList m_unresolved;
};

void TestKitGallery::initTestCase()
{
    // The lambda captures this, so cleanupTestCase must reset the resolver before the test object
    // goes away.
    SymbolResolver::setResolver([this](const QString &symbolName) {
        const QIcon icon = SymbolImages::icon(symbolName);
        if (icon.isNull())
            m_unresolved.append(symbolName);
        return icon;
    });
    m_folder = QuillstemTest::galleryFolder();
    if (m_folder.isEmpty())
        m_folder = m_temporary.path();
    // mkpath also succeeds when the folder already exists, so a gallery folder that is already
    // there is reused.
    QVERIFY(QDir().mkpath(m_folder));
}

void TestKitGallery::cleanupTestCase()
{
    SymbolResolver::reset();
    // The list is only worth printing for a gallery folder; files in the temporary folder are
    // deleted afterwards.
    if (!QuillstemTest::galleryFolder().isEmpty())
        qInfo().noquote() << "Settings gallery:" << m_saved.join(QStringLiteral(", ")) << "in"
                          << m_folder;
}

void TestKitGallery::save(QWidget *widget, const QString &name, int width)
{
    // Ownership is taken first because a failing QVERIFY returns from save at once, and the widget
    // must still be deleted then.
    std::unique_ptr<QWidget> owner(widget);
    SettingsTest::showAtWidth(widget, width);
    const QImage image = SettingsTest::render(widget, 2);
    QVERIFY(!image.isNull());
    // Something was drawn besides the background.
    const QColor background = image.pixelColor(0, 0);
    // Checks every third pixel across and down, stopping at the first one that differs from the
    // top-left pixel; a 30×30 image costs at most 10×10 = 100 reads.
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; y += 3) {
        for (int x = 0; x < image.width() && !drawn; x += 3)
            drawn = image.pixelColor(x, y) != background;
    }
    QVERIFY2(drawn, qPrintable(name));
    // Checked after rendering, so names looked up while painting are counted as well as those
    // looked up at construction.
    QVERIFY2(m_unresolved.isEmpty(),
             qPrintable(QStringLiteral("no drawing for ")
                        + m_unresolved.join(QStringLiteral(", "))));
    // Because of the "settings-" prefix, the name "badges" is written as settings-badges.png.
    const QString file = QStringLiteral("settings-") + name + QStringLiteral(".png");
    QVERIFY2(image.save(QDir(m_folder).filePath(file)), qPrintable(file));
    m_saved.append(file);
}

void TestKitGallery::badges()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    // Gradients with zero, one, two and three colours. The loop below takes symbols.at(index) for
    // each gradient index, so both lists must have the same length.
    const QList<QList<QColor>> gradients{
            {}, {systemBlue}, galleryBlue, green, orange, {Qt::red, Qt::yellow, Qt::green}};
    // The symbols of the settings window's sidebar and rows.
    const QStringList symbols{QStringLiteral("gearshape.fill"),
                              QStringLiteral("slider.horizontal.3"),
                              QStringLiteral("terminal.fill"),
                              QStringLiteral("info.circle.fill"),
                              QStringLiteral("power"),
                              QStringLiteral("playpause.fill")};
    // Each of the six badges is drawn at size 26 with corner 6.5 and again at 20 with corner 5,
    // which gives twelve badges before the large one.
    for (qreal size : {qreal(26), qreal(20)}) {
        for (qsizetype index = 0; index < gradients.size(); ++index)
            layout->addWidget(new IconBadge(
                    symbols.at(index), gradients.at(index), size, size == 26 ? 6.5 : 5));
    }
    // A single larger badge with a proportionally larger corner.
    layout->addWidget(new IconBadge(QStringLiteral("checkmark.shield.fill"), purple, 64, 16));
    layout->addStretch();
    save(page, QStringLiteral("badges"), 560);
}

void TestKitGallery::cards()
{
    // 596 is the same width used for notices and defaults rows, so their pictures line up.
    save(padded({section(QStringLiteral("Rows, switches, sub-rows and messages"), sampleCard())}),
         QStringLiteral("card"),
         596);
}

void TestKitGallery::notices()
{
    // Two notices with different symbols, tints and amounts of text, stacked on one padded page.
    save(padded({new NoticeCard(
                         QStringLiteral("exclamationmark.triangle.fill"),
                         systemOrange,
                         QStringLiteral("Another launcher is in the way"),
                         QStringLiteral("/usr/local/bin/quillstem was not installed by Quillstem. "
                                        "Replace it to let agents reach this application.")),
                 new NoticeCard(QStringLiteral("xmark.circle.fill"),
                                systemRed,
                                QStringLiteral("Removal failed"),
                                QStringLiteral("The folder could not be removed."))}),
         QStringLiteral("notices"),
         596);
}

void TestKitGallery::defaultsRows()
{
    // Store and poster live on this function's stack and outlive the rows, because save deletes
    // the page before defaultsRows returns.
    FakeDefaultsStore store;
    FakeNotificationPoster poster;
    // One stored switch and one stored menu, each with its own key, so both row kinds render
    // against the fake store.
    auto *card = new Card({
            new DefaultsToggleRow(QStringLiteral("power"),
                                  purple,
                                  QStringLiteral("Stored switch"),
                                  QStringLiteral("Kept in the user defaults under its own key."),
                                  QStringLiteral("gallery.switch"),
                                  true,
                                  &store,
                                  &poster),
            new CardDivider(52),
            new DefaultsSelectionRow(
                    QStringLiteral("slider.horizontal.3"),
                    green,
                    QStringLiteral("Stored menu"),
                    std::nullopt,
                    QStringLiteral("gallery.menu"),
                    {{QStringLiteral("always"), QStringLiteral("Always")},
                     {QStringLiteral("failureOnly"), QStringLiteral("On Failure")}},
                    std::nullopt,
                    &store,
                    &poster),
    });
    save(padded({section(QStringLiteral("Rows kept in user defaults"), card)}),
         QStringLiteral("defaults-rows"),
         596);
}

void TestKitGallery::paneScaffold()
{
    auto *footer = new StatusFooter(QStringLiteral("Checking the launcher…"),
                                    true,
                                    new QPushButton(QStringLiteral("Refresh")));
    // Combines a titled pane, a card section, a notice between cards and a footer into one
    // picture, limited to the kit's content width.
    auto *pane = new PaneScaffold(
            QStringLiteral("General"),
            QStringLiteral("How Quillstem starts and where it shows itself."),
            true,
            PaneLayout::contentMaximumWidth,
            {section(QStringLiteral("Startup"), sampleCard()),
             new NoticeCard(QStringLiteral("info.circle.fill"),
                            systemBlue,
                            QStringLiteral("A notice between cards"),
                            QStringLiteral("Stands on its own, without a shadow."))},
            footer);
    // The minimum height keeps the pane at least this tall in the picture, whatever height the
    // width alone would give.
    pane->setMinimumHeight(760);
    save(pane, QStringLiteral("pane"), 700);
}

void TestKitGallery::footers()
{
    // Spacing 0 stacks the footers edge to edge. The second footer has long text and no button
    // (nullptr).
    save(padded({new StatusFooter(QStringLiteral("Up to date."),
                                  false,
                                  new QPushButton(QStringLiteral("Check Now"))),
                 new StatusFooter(
                         QStringLiteral(
                                 "Installing the launcher. The system asks for an administrator "
                                 "password in a separate window; nothing changes until it is "
                                 "given, and this third line is cut."),
                         true,
                         nullptr)},
                0),
         QStringLiteral("footers"),
         480);
}

void TestKitGallery::splitView()
{
    // The first section has no title and the second has one. Items include ones with and without a
    // subtitle, a single-colour gradient and a long name.
    const QList<SidebarSection> sections{
            {QStringLiteral("app"),
             std::nullopt,
             {{QStringLiteral("general"),
               QStringLiteral("General"),
               std::nullopt,
               QStringLiteral("gearshape.fill"),
               {Qt::gray}},
              {QStringLiteral("behavior"),
               QStringLiteral("Behavior"),
               QStringLiteral("Runs and progress windows"),
               QStringLiteral("slider.horizontal.3"),
               orange}}},
            {QStringLiteral("integrations"),
             QStringLiteral("Integrations"),
             {{QStringLiteral("agents"),
               QStringLiteral("Agents"),
               std::nullopt,
               QStringLiteral("terminal.fill"),
               galleryBlue},
              {QStringLiteral("about"),
               QStringLiteral("About Quillstem and its very long name"),
               std::nullopt,
               QStringLiteral("info.circle.fill"),
               galleryBlue}}},
    };
    // The factory ignores the item id and returns the same kind of pane for every selection;
    // "general" is selected at start.
    auto *view = new SidebarSplitView(
            sections, QStringLiteral("general"), [](const QString &) -> QWidget * {
                return new PaneScaffold(QStringLiteral("General"),
                                        QStringLiteral("How Quillstem starts."),
                                        true,
                                        PaneLayout::contentMaximumWidth,
                                        {section(QStringLiteral("Startup"), sampleCard())},
                                        new StatusFooter(QStringLiteral("Ready."), false));
            });
    // Sized from the window constants rather than a width, so this test renders directly instead
    // of going through save and skips its drawn-pixel check.
    view->resize(int(PaneLayout::windowWidth), int(PaneLayout::windowHeight));
    view->show();
    // Events are processed so that layout has run before the sidebar's width is read.
    QApplication::processEvents();
    QCOMPARE(view->sidebarWidth(), 220);
    std::unique_ptr<QWidget> owner(view);
    const QImage image = SettingsTest::render(view, 2);
    QVERIFY2(m_unresolved.isEmpty(),
             qPrintable(QStringLiteral("no drawing for ")
                        + m_unresolved.join(QStringLiteral(", "))));
    const QString file = QStringLiteral("settings-split-view.png");
    QVERIFY2(image.save(QDir(m_folder).filePath(file)), qPrintable(file));
    m_saved.append(file);
}

// A window that holds the user's keys says so across its top, its content moved down below the
// line. Drawn on a page inside a window: shown, the window gets the keyboard, and the router
// takes the line off the window, never off the page.
void TestKitGallery::heldKeysNotice()
{
    QWidget *page = padded({section(QStringLiteral("A window that holds keys"), sampleCard())});
    // The notice is attached to the page itself; the window built next only gives the page a
    // top-level parent to be shown in.
    HeldKeysNotice::showOver(page);
    auto *window = new QWidget;
    auto *layout = new QVBoxLayout(window);
    // Zero margins keep the window from adding a border around the page in the picture.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    save(window, QStringLiteral("held-keys"), 596);
}

QS_REGISTER_TEST(TestKitGallery);
#include "tst_KitGallery.moc"
