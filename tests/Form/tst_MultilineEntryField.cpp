/*
 * Tests MultilineEntryField on its own. The placeholder is shown only while the text is empty, and
 * textChanged fires only for edits typed in the editor, never for setText. The placeholder lies
 * over the whole box without taking clicks. The caption is a wrapped TextBlock 6 pixels below the
 * box, or absent altogether. Every test builds its field through field(), so label, placeholder,
 * tooltip and the 52-pixel box height are always the same, and only the text and caption vary.
 */
#include "Views/Form/MultilineEntryField.h"
#include "WidgetKit/TextBlock.h"
#include "support/GalleryWriter.h"
#include "support/TestMain.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using QuillstemTest::GalleryWriter;

// Returns an owning pointer, so each test's field is deleted when the test ends, even after a
// failed check returns early.
std::unique_ptr<MultilineEntryField> field(const QString &text,
                                           const std::optional<QString> &caption = std::nullopt)
{
    return std::make_unique<MultilineEntryField>(QStringLiteral("Arguments"),
                                                 QStringLiteral("-FeatureFlag YES"),
                                                 QStringLiteral("One argument per line."),
                                                 caption,
                                                 text,
                                                 52);
}

} // namespace

class TestMultilineEntryField : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placeholderWhileEmpty_data();
    void placeholderWhileEmpty();
    void typingHidesAndDeletingShowsThePlaceholder();
    void clickOnThePlaceholderReachesTheEditor();
    void noCaptionDrawsNothingUnderTheBox();
    void longCaptionWraps();
    void outsideTextIsSilent();
    void textIsPlain();
};

// Only a truly empty string counts as empty: spaces alone or a lone line break are text and hide
// the placeholder.
void TestMultilineEntryField::placeholderWhileEmpty_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("placeholder");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("one character") << QStringLiteral("a") << false;
    QTest::newRow("only spaces") << QStringLiteral("   ") << false;
    QTest::newRow("only a line break") << QStringLiteral("\n") << false;
}

void TestMultilineEntryField::placeholderWhileEmpty()
{
    QFETCH(QString, text);
    QFETCH(bool, placeholder);
    const auto entry = field(text);
    QCOMPARE(entry->isShowingPlaceholder(), placeholder);
    // The text comes back exactly as given, so "   " is not trimmed to empty.
    QCOMPARE(entry->text(), text);
}

void TestMultilineEntryField::typingHidesAndDeletingShowsThePlaceholder()
{
    const auto entry = field(QString());
    // Shown so that the key events sent to the editor are delivered and handled.
    GalleryWriter::showAtSize(entry.get(), 400);
    QSignalSpy edits(entry.get(), &MultilineEntryField::textChanged);
    QTest::keyClicks(entry->editor(), QStringLiteral("x"));
    QVERIFY(!entry->isShowingPlaceholder());
    // One key gives one signal, and its first argument is the whole new text.
    QCOMPARE(edits.count(), 1);
    QCOMPARE(edits.last().first().toString(), QStringLiteral("x"));
    // Deleting the only character empties the field again: the placeholder returns, and a second
    // signal carries the empty string.
    QTest::keyClick(entry->editor(), Qt::Key_Backspace);
    QVERIFY(entry->isShowingPlaceholder());
    QCOMPARE(edits.count(), 2);
    QCOMPARE(edits.last().first().toString(), QString());
}

void TestMultilineEntryField::clickOnThePlaceholderReachesTheEditor()
{
    const auto entry = field(QString());
    GalleryWriter::showAtSize(entry.get(), 400);
    QVERIFY(entry->placeholder()->isVisible());
    // The placeholder covers the box's whole rectangle, not just the line of the prompt.
    QCOMPARE(entry->placeholder()->geometry(), entry->box()->rect());
    const QPoint onPrompt = entry->placeholder()->geometry().topLeft() + QPoint(20, 12);
    // childAt answers with the editor's viewport, not the placeholder, at a point inside the
    // prompt, so a click there lands in the editor.
    QCOMPARE(entry->box()->childAt(onPrompt), entry->editor()->viewport());
    // The third constructor argument becomes the box's tooltip, and the label becomes the editor's
    // accessible name.
    QCOMPARE(entry->box()->toolTip(), QStringLiteral("One argument per line."));
    QCOMPARE(entry->editor()->accessibleName(), QStringLiteral("Arguments"));
    QVERIFY(entry->box()->height() >= 52);
}

void TestMultilineEntryField::noCaptionDrawsNothingUnderTheBox()
{
    const auto bare = field(QString());
    // A fixed height of 120 gives the check below a known bottom edge.
    GalleryWriter::showAtSize(bare.get(), 400, 120);
    QVERIFY(!bare->findChild<QWidget *>(QStringLiteral("entryCaption")));
    // The box reaches the bottom: no caption and no spacing for one.
    QCOMPARE(bare->box()->geometry().bottom(), bare->height() - 1);
}

void TestMultilineEntryField::longCaptionWraps()
{
    const QString caption
            = QStringLiteral("Arguments are passed to the app after the scheme's own, in this "
                             "order, one per line; blank lines are left out.");
    const auto captioned = field(QString(), caption);
    // At 260 pixels wide the caption cannot fit on one line, so it must wrap without being cut
    // off.
    GalleryWriter::showAtSize(captioned.get(), 260);
    TextBlock *text = captioned->captionText();
    QCOMPARE(text->objectName(), QStringLiteral("entryCaption"));
    QVERIFY(text->shownLineCount() > 1);
    QVERIFY(!text->isTruncated());
    // Counts the empty rows between box and caption: for example, a box bottom of 57 and a caption
    // top of 64 give 64 - 57 - 1 = 6.
    QCOMPARE(text->geometry().top() - captioned->box()->geometry().bottom() - 1, 6);
}

// Text set from outside changes the content and the placeholder without emitting textChanged; only
// typed edits signal.
void TestMultilineEntryField::outsideTextIsSilent()
{
    const auto entry = field(QStringLiteral("A=1"));
    QSignalSpy edits(entry.get(), &MultilineEntryField::textChanged);
    entry->setText(QStringLiteral("A=1\nB=2"));
    QCOMPARE(entry->text(), QStringLiteral("A=1\nB=2"));
    entry->setText(QString());
    QVERIFY(entry->isShowingPlaceholder());
    QCOMPARE(edits.count(), 0);
}

void TestMultilineEntryField::textIsPlain()
{
    const auto entry = field(QStringLiteral("<b>bold</b>"));
    // Markup given as text stays literal in the editor, and the placeholder label is set to plain
    // text as well.
    QCOMPARE(entry->editor()->toPlainText(), QStringLiteral("<b>bold</b>"));
    QCOMPARE(entry->placeholder()->textFormat(), Qt::PlainText);
}

QS_REGISTER_TEST(TestMultilineEntryField);
#include "tst_MultilineEntryField.moc"
