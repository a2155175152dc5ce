#include "RunTextField.h"

#include "SettingsUI/SettingsStyle.h"
#include "Views/Form/FormStyle.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

RunTextField::RunTextField(QWidget *parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setFont(FormStyle::monospacedFont(10.5));
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, SettingsStyle::secondaryColor(colours));
    setPalette(colours);
    document()->setDocumentMargin(0);
    setViewportMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
}

void RunTextField::setShownText(const QString &text)
{
    setPlainText(text);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextBlockFormat spaced;
    spaced.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    all.mergeBlockFormat(spaced);
}
