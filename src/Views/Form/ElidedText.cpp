/*
 * Holds one string and paints it on a single line, with line breaks turned into spaces, cut to the
 * current width in the caller's elide mode. The colour comes from the exact override if there is
 * one, else from the tint made legible on the surface, else from the tone's palette colour. Size
 * hints follow the full text width, with a minimum of about "M…M".
 */
#include "ElidedText.h"

#include "Look/Palette.h"
#include "WidgetKit/KitStyle.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

ElidedText::ElidedText(const QString &text,
                       const QFont &font,
                       Tone tone,
                       Qt::TextElideMode elideMode,
                       QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_tone(tone)
    , m_elideMode(elideMode)
{
    setFont(font);
    // The height is fixed to one line; the width may grow or shrink.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void ElidedText::setText(const QString &text)
{
    // Unchanged text returns early, so the layout is not asked to recompute anything.
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    // The width hint depends on the text, so the layout must be told.
    updateGeometry();
    update();
}

void ElidedText::setTone(Tone tone)
{
    m_tone = tone;
    update();
}

void ElidedText::setColorOverride(std::optional<QColor> color)
{
    m_colorOverride = color;
    update();
}

void ElidedText::setTint(std::optional<QColor> tint)
{
    m_tint = tint;
    update();
}

QColor ElidedText::textColor() const
{
    if (m_colorOverride)
        return *m_colorOverride;
    if (m_tint)
        return Palette::legible(*m_tint, KitStyle::surface(this));
    switch (m_tone) {
    case Tone::primary:
        return Palette::primaryColor(palette());
    case Tone::secondary:
        return Palette::secondaryColor(palette());
    case Tone::tertiary:
        return Palette::tertiaryColor(palette());
    }
    // The three tones all return inside the switch; this line only covers values outside the enum.
    return Palette::primaryColor(palette());
}

QString ElidedText::oneLine() const
{
    QString line = m_text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

QString ElidedText::shownText() const
{
    return fontMetrics().elidedText(oneLine(), m_elideMode, width());
}

QSize ElidedText::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(oneLine()) + 1, metrics.height()};
}

QSize ElidedText::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // The smaller of the full width and "M…M", so a text shorter than that never asks for more
    // than its own width.
    return {std::min(sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("M…M"))),
            metrics.height()};
}

void ElidedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(textColor());
    painter.drawText(rect(), Qt::AlignLeading | Qt::AlignVCenter, shownText());
}

void ElidedText::changeEvent(QEvent *event)
{
    // A new font changes the metrics, and with them both size hints.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}
