/*
 * Builds a titled, multi-line, monospaced text field. A rounded EntryBox holds an EntryEditor that
 * its layout pads, and a QLabel placeholder lies over the whole box and hides once the document
 * has text. The box repaints its focus ring by watching the editor's focus events, and the editor
 * reports a height from its block count so the box grows with the text. Edits the user makes emit
 * textChanged; setText() raises a guard flag around setPlainText so its changes stay silent.
 */
#include "MultilineEntryField.h"

#include "Look/Palette.h"
#include "WidgetKit/ContinuousShape.h"
#include "WidgetKit/ControlStates.h"
#include "WidgetKit/KitStyle.h"
#include "WidgetKit/PaletteFollower.h"
#include "WidgetKit/TextBlock.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The rounded box the editor sits in: the text background, outlined inside by a hairline. The
// overlay (the placeholder) covers it whole, over the editor that its layout places. While the
// editor has the focus, the box is ringed as any field is: it shows where the typing goes.
class EntryBox : public QWidget
{
public:
    using QWidget::QWidget;
    // A QPointer, so a destroyed overlay reads as null. It is resized to the box's full rect on
    // every resize.
    QPointer<QWidget> overlay;

    void watchFocusOf(QWidget *editor)
    {
        m_editor = editor;
        // The box gets no focus events for its child editor, so it filters them in order to
        // repaint its ring.
        editor->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_editor
            && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            update();
        // Events are only observed here, never consumed.
        return QWidget::eventFilter(watched, event);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The overlay is assigned after construction, so the box may be resized before it has one.
        if (overlay)
            overlay->setGeometry(rect());
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal radius = MultilineEntryField::cornerRadius;
        painter.fillPath(ContinuousShape::continuousRoundedRect(rect(), radius),
                         Palette::textBackgroundColor(palette()));
        painter.setPen(QPen(Palette::separatorColor(palette()), 1));
        painter.drawPath(ContinuousShape::insideStrokePath(rect(), radius, 1));
        // The ring is drawn last, over the hairline.
        if (m_editor && m_editor->hasFocus())
            ControlStates::paintFocusRing(painter, QRectF(rect()), radius, palette());
    }

private:
    QPointer<QWidget> m_editor;
};

// The editor's text sits where the placeholder does: the viewport's inset makes up the
// difference between the editor's padding and the placeholder's.
class EntryEditor : public QPlainTextEdit
{
public:
    // Lines are laid out a little taller than the font's spacing.
    static constexpr int lineSlack = 4;

    explicit EntryEditor(QWidget *parent)
        : QPlainTextEdit(parent)
    {
        // With no document margin, only the box layout and the viewport margins place the text.
        document()->setDocumentMargin(0);
        constexpr int horizontal = MultilineEntryField::placeholderHorizontalPadding
                - MultilineEntryField::editorHorizontalPadding;
        constexpr int vertical = MultilineEntryField::placeholderVerticalPadding
                - MultilineEntryField::editorVerticalPadding;
        // The box layout already insets the editor by the editor padding. The viewport adds the
        // difference, so the text starts at the placeholder padding from the box's edge, just
        // where the prompt's text starts. The bottom needs no inset.
        setViewportMargins(horizontal, vertical, horizontal, 0);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Each new or removed block changes the height sizeHint reports.
        connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { updateGeometry(); });
    }

    // As tall as its lines, so the box grows with the text from its minimum height on.
    QSize sizeHint() const override
    {
        // The height is lines × line spacing + 4 + (placeholder − editor vertical padding). For 3
        // blocks at a line spacing of 14, that is 42 + 4 + the padding difference.
        const int lines = std::max(1, blockCount());
        return {QPlainTextEdit::sizeHint().width(),
                lines * fontMetrics().lineSpacing() + lineSlack
                        + MultilineEntryField::placeholderVerticalPadding
                        - MultilineEntryField::editorVerticalPadding};
    }
    // A minimum of zero width and one line lets the layout squeeze the editor.
    QSize minimumSizeHint() const override { return {0, fontMetrics().lineSpacing()}; }
};

} // namespace

MultilineEntryField::MultilineEntryField(const QString &title,
                                         const QString &prompt,
                                         const QString &help,
                                         const std::optional<QString> &caption,
                                         const QString &text,
                                         qreal minHeight,
                                         QWidget *parent)
    : QWidget(parent)
    , m_box(new EntryBox)
    , m_editor(new EntryEditor(m_box))
    , m_placeholder(new QLabel(prompt, m_box))
{
    const QFont monospaced = KitStyle::monospacedFont(11);
    auto *titleText = new TextBlock(
            title, KitStyle::systemFont(11, QFont::DemiBold), TextBlock::Tone::secondary);
    titleText->setObjectName(QStringLiteral("entryTitle"));

    m_box->setObjectName(QStringLiteral("entryBox"));
    m_box->setToolTip(help);
    // The minimum height is rounded up, so 60.5 gives 61.
    m_box->setMinimumHeight(int(std::ceil(minHeight)));
    m_box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    m_editor->setObjectName(QStringLiteral("entryEditor"));
    m_editor->setFont(monospaced);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setAccessibleName(title);
    // Tab moves the focus on instead of typing a tab character.
    m_editor->setTabChangesFocus(true);
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A transparent base, and a viewport that does not fill itself, let the box's own rounded fill
    // show through.
    QPalette transparent = m_editor->palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    m_editor->setPalette(transparent);
    m_editor->viewport()->setAutoFillBackground(false);
    // The initial text is set before the textChanged connection is made, so it emits nothing.
    m_editor->setPlainText(text);

    m_placeholder->setObjectName(QStringLiteral("entryPlaceholder"));
    // Plain text, so the prompt is never read as markup.
    m_placeholder->setTextFormat(Qt::PlainText);
    m_placeholder->setFont(monospaced);
    m_placeholder->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    m_placeholder->setContentsMargins(placeholderHorizontalPadding,
                                      placeholderVerticalPadding,
                                      placeholderHorizontalPadding,
                                      placeholderVerticalPadding);
    // The prompt is drawn in the tertiary colour taken from its own palette.
    PaletteFollower::derive(m_placeholder, [](QPalette &palette) {
        palette.setColor(QPalette::WindowText, Palette::tertiaryColor(palette));
    });
    // Clicks go through to the editor underneath.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    // m_box was created as an EntryBox, so the downcast holds.
    static_cast<EntryBox *>(m_box)->overlay = m_placeholder;
    static_cast<EntryBox *>(m_box)->watchFocusOf(m_editor);

    auto *boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(editorHorizontalPadding,
                                  editorVerticalPadding,
                                  editorHorizontalPadding,
                                  editorVerticalPadding);
    boxLayout->addWidget(m_editor);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(titleText);
    layout->addWidget(m_box);
    // Without a caption, no caption widget is created or laid out.
    if (caption) {
        m_caption = new TextBlock(*caption, KitStyle::captionFont(), TextBlock::Tone::tertiary);
        m_caption->setObjectName(QStringLiteral("entryCaption"));
        layout->addWidget(m_caption);
    }

    // The placeholder is updated first, for edits from either side; only then are the user's edits
    // reported.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        showPlaceholderWhenEmpty();
        if (!m_settingFromOutside)
            Q_EMIT textChanged(m_editor->toPlainText());
    });
    // Sets the placeholder for the constructor's text, which is set before this connection exists.
    showPlaceholderWhenEmpty();
}

QString MultilineEntryField::text() const
{
    return m_editor->toPlainText();
}

void MultilineEntryField::setText(const QString &text)
{
    // Equal text returns early, so the editor's content is not replaced for nothing.
    if (text == m_editor->toPlainText())
        return;
    m_settingFromOutside = true;
    m_editor->setPlainText(text);
    m_settingFromOutside = false;
}

bool MultilineEntryField::isShowingPlaceholder() const
{
    // isHidden reflects the explicit hide, so the answer holds even before the window is shown.
    return !m_placeholder->isHidden();
}

void MultilineEntryField::showPlaceholderWhenEmpty()
{
    m_placeholder->setHidden(!m_editor->document()->isEmpty());
    // The label and the editor are both children of the box; raising the label keeps it stacked
    // above the editor.
    m_placeholder->raise();
}
