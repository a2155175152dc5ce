/*
 * Configures a plain-text view to be read-only but selectable, monospaced, and wrapped at word
 * boundaries (or anywhere if a word is too long). It has a transparent base and takes its text
 * colour from the palette's secondary colour. Its padding comes entirely from the viewport
 * margins, because the document margin is set to zero.
 */
#include "RunTextField.h"

#include "Look/Palette.h"
#include "WidgetKit/KitStyle.h"
#include "WidgetKit/PaletteFollower.h"

#include <QTextDocument>

RunTextField::RunTextField(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setFont(KitStyle::monospacedFont(10.5));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport does not fill its own background, so the panel behind it shows through, as the
    // transparent Base also intends.
    viewport()->setAutoFillBackground(false);
    PaletteFollower::derive(this, [](QPalette &palette) {
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, Palette::secondaryColor(palette));
    });
    document()->setDocumentMargin(0);
    // The padding is 11 left and right, 9 top and bottom, applied to the viewport so the scrolled
    // text stays inside it.
    setViewportMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
}
