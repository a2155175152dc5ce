/*
 * Builds pages of form widgets and has each one saved as a picture through GalleryWriter. Each
 * slot makes its widgets, page() puts them in a vertical layout over the configuration editor's
 * background colour, and save() takes ownership, shows the page at a set width and hands it to the
 * writer. The writer's names carry the "form" prefix that m_gallery is built with. A failed save
 * fails the slot, with the picture's name as the message. No slot depends on another, since every
 * page and widget is made fresh.
 */
#include "Look/DynamicColor.h"
#include "Look/Palette.h"
#include "Views/Form/ConfigurationCard.h"
#include "Views/Form/ConfigurationCardDivider.h"
#include "Views/Form/ConfigurationCardRow.h"
#include "Views/Form/ConfigurationDisclosureSection.h"
#include "Views/Form/ConfigurationIconTile.h"
#include "Views/Form/ConfigurationToggleRow.h"
#include "Views/Form/MultilineEntryField.h"
#include "Views/Form/StatusPill.h"
#include "support/DarkPalette.h"
#include "support/GalleryWriter.h"
#include "support/TestMain.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

// Draws the form components ("form-*.png") on the editor's background, in the light appearance
// and, for the card, in the dark one too.

namespace {

using QuillstemTest::GalleryWriter;

// The page owns every widget passed in once the layout reparents it, and the caller owns the page.
// The dark palette goes on before the background colour is resolved, so the colour is taken from
// the dark palette; in the other order the dark card would get the light background.
QWidget *page(const QList<QWidget *> &widgets, bool dark = false)
{
    auto *page = new QWidget;
    if (dark)
        page->setPalette(QuillstemTest::darkPalette(page->palette()));
    // Only the Window role changes: the rest of the palette, dark or light, stays as the widgets
    // will read it.
    QPalette background = page->palette();
    background.setColor(QPalette::Window,
                        Palette::configurationEditorBackground().resolved(page->palette()));
    page->setPalette(background);
    // Without auto-fill the Window colour set above is never painted, and the picture shows
    // whatever lies behind the page.
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(16);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    // The stretch takes any height beyond what the widgets need, so they stay packed at the top
    // when a height is forced.
    layout->addStretch();
    return page;
}

QComboBox *menu(const QStringList &entries)
{
    auto *box = new QComboBox;
    box->addItems(entries);
    return box;
}

// Builds a new card on every call because a widget can have only one parent, and card() needs one
// card for each of its two pages. Each row pairs a label with a combo box or a button, and a
// divider stands between each two rows.
ConfigurationCard *sampleCard()
{
    return new ConfigurationCard({
            new ConfigurationCardRow(QStringLiteral("Xcode"), menu({QStringLiteral("Xcode 16.4")})),
            new ConfigurationCardDivider,
            new ConfigurationCardRow(QStringLiteral("Project"),
                                     new QPushButton(QStringLiteral("Choose…"))),
            new ConfigurationCardDivider,
            new ConfigurationCardRow(QStringLiteral("Scheme"), menu({QStringLiteral("SampleApp")})),
            new ConfigurationCardDivider,
            new ConfigurationCardRow(QStringLiteral("Destination"),
                                     menu({QStringLiteral("iPhone 16 · iOS 18.5")})),
    });
}

} // namespace

class TestFormGallery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tilesAndPills();
    void card();
    void disclosureSections();
    void multilineFields();

private:
    // height defaults to 0 and is passed to showAtSize as it is.
    void save(QWidget *widget, const QString &name, int width, int height = 0);

    // The prefix of every picture name this class writes.
    GalleryWriter m_gallery{QStringLiteral("form")};
};

void TestFormGallery::save(QWidget *widget, const QString &name, int width, int height)
{
    // Owning the page here deletes it and all its children when the method returns, including the
    // early return that QVERIFY2 makes when the save fails.
    std::unique_ptr<QWidget> owner(widget);
    GalleryWriter::showAtSize(widget, width, height);
    // The name is the failure message, so a failed run shows which picture could not be written.
    QVERIFY2(m_gallery.save(widget, name), qPrintable(name));
}

void TestFormGallery::tilesAndPills()
{
    auto *tiles = new QWidget;
    auto *tileRow = new QHBoxLayout(tiles);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->setSpacing(12);
    // Each symbol gets two tiles, one at 38 with true and one at 20 with false, so the row shows
    // both forms side by side. With the single 32 tile after the loop, that makes 13 tiles.
    for (const char *symbol :
         {"iphone", "ipad", "laptopcomputer", "applewatch", "terminal", "square.dashed"}) {
        tileRow->addWidget(new ConfigurationIconTile(QString::fromLatin1(symbol), 38, true));
        tileRow->addWidget(new ConfigurationIconTile(QString::fromLatin1(symbol), 20, false));
    }
    tileRow->addWidget(new ConfigurationIconTile(QStringLiteral("iphone"), 32, false));
    tileRow->addStretch();

    auto *pills = new QWidget;
    auto *pillRow = new QHBoxLayout(pills);
    pillRow->setContentsMargins(0, 0, 0, 0);
    pillRow->setSpacing(10);
    // The pills mix palette colours with literal QColor values, so both kinds of colour argument
    // are drawn.
    pillRow->addWidget(new StatusPill(QStringLiteral("Saved"), Palette::systemGreen()));
    pillRow->addWidget(new StatusPill(QStringLiteral("Unsaved"), QColor(255, 149, 0)));
    pillRow->addWidget(new StatusPill(QStringLiteral("Draft"), QColor(0, 122, 255)));
    pillRow->addWidget(new StatusPill(QStringLiteral("Cannot save"), Palette::systemRed()));
    pillRow->addStretch();
    save(page({tiles, pills}), QStringLiteral("tiles-and-pills"), 640);
}

void TestFormGallery::card()
{
    save(page({sampleCard()}), QStringLiteral("card"), 560);
    // Same card, same width, with only the palette changed, so the two pictures can be compared
    // directly.
    save(page({sampleCard()}, true), QStringLiteral("card-dark"), 560);
}

void TestFormGallery::disclosureSections()
{
    // The first section is built with false and no rows. The second is built with true, two toggle
    // rows and a summary written to run past one line at this width.
    auto *card = new ConfigurationCard({
            new ConfigurationDisclosureSection(QStringLiteral("Build Options"),
                                               QStringLiteral("Debug · provisioning updates off"),
                                               false,
                                               {}),
            new ConfigurationCardDivider,
            new ConfigurationDisclosureSection(
                    QStringLiteral("Launch Options"),
                    QStringLiteral(
                            "inherits scheme settings · 2 arguments · 3 environment variables "
                            "· DYLD_PRINT_STATISTICS=1 · a summary too long for one line"),
                    true,
                    {new ConfigurationToggleRow(
                             QStringLiteral("Inherit scheme launch settings"),
                             QStringLiteral("Start from the arguments and environment the "
                                            "scheme defines, then add the ones below."),
                             true,
                             true),
                     new ConfigurationToggleRow(
                             QStringLiteral("Uninstall before run"),
                             QStringLiteral("Only for simulator destinations: removes the app "
                                            "from the simulator before every run, so that it "
                                            "starts without the files and defaults of earlier "
                                            "runs."),
                             false,
                             false)}),
    });
    save(page({card}), QStringLiteral("disclosure"), 600);
}

void TestFormGallery::multilineFields()
{
    // No caption (std::nullopt) and empty text, so the placeholder is drawn. 52 is the box height
    // that tst_MultilineEntryField checks as a lower bound.
    auto *empty = new MultilineEntryField(QStringLiteral("Arguments"),
                                          QStringLiteral("-FeatureFlag YES"),
                                          QStringLiteral("One argument per line."),
                                          std::nullopt,
                                          QString(),
                                          52);
    // Has a caption and text. The last line of the text is markup on purpose: it must appear
    // literally, as textIsPlain checks.
    auto *filled = new MultilineEntryField(
            QStringLiteral("Environment"),
            QStringLiteral("KEY=VALUE"),
            QStringLiteral("One KEY=VALUE pair per line."),
            QStringLiteral(
                    "Variables are added after the scheme's own and replace any of the same name; "
                    "values are passed exactly as written."),
            QStringLiteral(
                    "API_BASE_URL=https://staging.example.com\nLOG_LEVEL=debug\n<b>not markup</b>"),
            52);
    save(page({empty, filled}), QStringLiteral("multiline"), 480);
}

// Registers the class with the shared test main so it runs with the other test classes.
QS_REGISTER_TEST(TestFormGallery);
#include "tst_FormGallery.moc"
