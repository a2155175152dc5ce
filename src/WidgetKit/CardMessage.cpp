/*
 * Lays out a tinted symbol beside secondary-tone text in one padded row. The setters change the
 * child widgets in place. The message setter also keeps the widget's accessible name equal to the
 * text.
 */
#include "CardMessage.h"

#include "KitStyle.h"
#include "SymbolImageView.h"
#include "TextBlock.h"

#include <QHBoxLayout>

namespace {

constexpr int spacing = 9;
constexpr int horizontalPadding = 14;
constexpr int verticalPadding = 11;
// The symbol follows the body text size, as the message's neighbour in the line.
constexpr qreal symbolSide = 13;

} // namespace

CardMessage::CardMessage(const QString &symbol,
                         const QColor &tint,
                         const QString &message,
                         QWidget *parent)
    : QWidget(parent)
    , m_symbol(new SymbolImageView(symbol, tint, symbolSide, this))
    , m_message(
              new TextBlock(message, KitStyle::subheadlineFont(), TextBlock::Tone::secondary, this))
{
    m_symbol->setObjectName(QStringLiteral("settingsSymbol"));
    m_message->setObjectName(QStringLiteral("settingsMessage"));
    // Selectable text lets the user copy the message, such as an error string.
    m_message->setSelectable(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(
            horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    layout->setSpacing(spacing);
    // With top alignment, the symbol stays level with the first line when the message wraps to
    // several lines.
    layout->addWidget(m_symbol, 0, Qt::AlignTop);
    // The text takes the rest of the line and stays at its leading edge.
    layout->addWidget(m_message, 1, Qt::AlignTop);
    // The whole widget carries the message as its accessible name, so assistive tools read the
    // text, not the symbol.
    setAccessibleName(message);
}

QString CardMessage::message() const
{
    return m_message->text();
}

void CardMessage::setMessage(const QString &message)
{
    m_message->setText(message);
    // The accessible name is reset along with the text so the two never differ.
    setAccessibleName(message);
}

void CardMessage::setSymbol(const QString &symbol, const QColor &tint)
{
    m_symbol->setSymbol(symbol);
    // Changing the symbol leaves the message and the accessible name as they were.
    m_symbol->setTint(tint);
}
