/*
 * Draws a rounded card that stacks its content widgets top to bottom with no margins or gaps, over
 * a filled rounded background. The hairline frame is a separate transparent child widget that lets
 * mouse events pass through to the rows. It is raised after every content change and resize,
 * because widgets added later would otherwise stack above it and cover the frame.
 */
#include "SettingsCard.h"

#include "SettingsShape.h"
#include "SettingsStyle.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr qreal borderOpacity = 0.07;
constexpr qreal borderWidth = 1;
constexpr qreal shadowOpacity = 0.06;
constexpr qreal shadowRadius = 4;
constexpr QPointF shadowOffset(0, 2);

// The hairline lies over the rows, as the card's frame, so it is its own transparent layer.
class CardBorder : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(SettingsStyle::withOpacity(SettingsStyle::primaryColor(palette()), borderOpacity),
                 borderWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Uses the same corner radius as the background fill, so the frame follows the card's
        // outline.
        painter.drawPath(
                SettingsShape::insideStrokePath(rect(), SettingsCard::cornerRadius, borderWidth));
    }
};

} // namespace

SettingsCard::SettingsCard(const QList<QWidget *> &content, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_border(new CardBorder(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_border->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_border->setObjectName(QStringLiteral("settingsCardBorder"));
    SettingsStyle::setShadow(
            this, SettingsStyle::withOpacity(Qt::black, shadowOpacity), shadowRadius, shadowOffset);
    setContent(content);
}

void SettingsCard::setContent(const QList<QWidget *> &content)
{
    // Only widgets missing from the new list are deleted. Widgets that appear in both lists
    // survive and are laid out again in their new order.
    for (QWidget *old : std::as_const(m_content)) {
        if (!content.contains(old))
            delete old;
    }
    // Deleting the taken layout items only detaches them; the widgets themselves stay alive.
    while (QLayoutItem *item = m_layout->takeAt(0))
        delete item;
    m_content = content;
    for (QWidget *widget : content)
        m_layout->addWidget(widget);
    m_border->raise();
}

void SettingsCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(SettingsShape::continuousRoundedRect(rect(), cornerRadius),
                     SettingsStyle::controlBackgroundColor(palette()));
}

void SettingsCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The frame always covers the whole card, whatever its new size.
    m_border->setGeometry(rect());
    m_border->raise();
}
