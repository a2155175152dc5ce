/*
 * Lays out a tinted notice, with the symbol top-aligned on the left and the title over the message
 * beside it, and paints its own wash and border. Only m_tint is stored, and every colour is worked
 * out from it when used. setTint therefore only retints the symbol, reruns the palette rule and
 * repaints. The palette rule makes the card's Window colour its wash laid over the inherited one,
 * so the children read the card's surface as their background.
 */
#include "NoticeCard.h"

#include "ContinuousShape.h"
#include "KitStyle.h"
#include "Look/Palette.h"
#include "PaletteFollower.h"
#include "SymbolImageView.h"
#include "TextBlock.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int noticeSpacing = 11;
constexpr int noticeTextSpacing = 3;
constexpr int noticePadding = 14;
constexpr qreal noticeSymbolSide = 15;
constexpr qreal noticeFillOpacity = 0.09;
constexpr qreal noticeBorderOpacity = 0.28;
constexpr qreal noticeBorderWidth = 1;

} // namespace

NoticeCard::NoticeCard(const QString &symbol,
                       const QColor &tint,
                       const QString &title,
                       const QString &message,
                       QWidget *parent)
    : QWidget(parent)
    , m_tint(tint)
    , m_symbol(new SymbolImageView(symbol, tint, noticeSymbolSide, this))
    , m_title(new TextBlock(
              title, KitStyle::systemFont(12, QFont::Medium), TextBlock::Tone::primary, this))
    , m_message(
              new TextBlock(message, KitStyle::subheadlineFont(), TextBlock::Tone::secondary, this))
{
    m_symbol->setObjectName(QStringLiteral("settingsSymbol"));
    m_title->setObjectName(QStringLiteral("settingsTitle"));
    m_message->setObjectName(QStringLiteral("settingsMessage"));

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(noticeTextSpacing);
    texts->addWidget(m_title);
    texts->addWidget(m_message);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(noticePadding, noticePadding, noticePadding, noticePadding);
    layout->setSpacing(noticeSpacing);
    layout->addWidget(m_symbol, 0, Qt::AlignTop);
    // Stretch 1 gives the texts all the width left after the symbol and the spacing.
    layout->addLayout(texts, 1);
    // The blocks already hold these texts; this call sets the accessible name and description from
    // the start.
    setTexts(title, message);
    // The wash is the surface its symbol and texts are made legible on.
    PaletteFollower::derive(this, [this](QPalette &palette) {
        palette.setColor(QPalette::Window,
                         Palette::over(fillColor(), palette.color(QPalette::Window)));
    });
}

QColor NoticeCard::fillColor() const
{
    // At 0.09 opacity the tint is a faint wash; the border uses the same tint at 0.28.
    return Palette::withOpacity(m_tint, noticeFillOpacity);
}

QColor NoticeCard::borderColor() const
{
    return Palette::withOpacity(m_tint, noticeBorderOpacity);
}

void NoticeCard::setTint(const QColor &tint)
{
    m_tint = tint;
    m_symbol->setTint(tint);
    // The palette rule reads fillColor, which now uses the new tint. Without this refresh, the
    // derived Window colour would keep the old tint until the next palette change.
    PaletteFollower::refresh(this);
    update();
}

void NoticeCard::setTexts(const QString &title, const QString &message)
{
    m_title->setText(title);
    m_message->setText(message);
    // Read as one element: the title, then the message.
    setAccessibleName(title);
    setAccessibleDescription(message);
}

void NoticeCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousShape::continuousRoundedRect(rect(), cornerRadius), fillColor());
    painter.setPen(QPen(borderColor(), noticeBorderWidth));
    painter.setBrush(Qt::NoBrush);
    // The card is filled first and then outlined with no brush, so the border lies on top of the
    // wash.
    painter.drawPath(ContinuousShape::insideStrokePath(rect(), cornerRadius, noticeBorderWidth));
}
