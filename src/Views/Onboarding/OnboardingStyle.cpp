#include "OnboardingStyle.h"

#include "SettingsUI/SettingsShape.h"
#include "SettingsUI/SettingsStyle.h"
#include "Views/Form/DynamicColor.h"
#include "Views/Form/FormStyle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace OnboardingStyle {

QFont titleFont(int pixelSize)
{
    return SettingsStyle::systemFont(pixelSize, QFont::Bold);
}

QFont title3Font(QFont::Weight weight)
{
    return SettingsStyle::systemFont(15, weight);
}

QFont headlineFont()
{
    return SettingsStyle::systemFont(13, QFont::DemiBold);
}

QFont subheadlineFont(QFont::Weight weight)
{
    return SettingsStyle::systemFont(11, weight);
}

QFont captionFont(QFont::Weight weight)
{
    return FormStyle::captionFont(weight);
}

QColor materialColor(const QPalette &palette, bool thick)
{
    const bool dark = DynamicColor::isDark(palette);
    QColor base = dark ? QColor(58, 58, 60) : QColor(Qt::white);
    base.setAlphaF(thick ? 0.86f : 0.62f);
    return base;
}

void paintCard(QPainter &painter, const QRectF &rect, qreal radius, qreal borderOpacity)
{
    const QPalette &palette = QApplication::palette();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(SettingsShape::continuousRoundedRect(rect, radius), materialColor(palette));
    painter.setPen(QPen(
            SettingsStyle::withOpacity(SettingsStyle::primaryColor(palette), borderOpacity), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(SettingsShape::insideStrokePath(rect, radius, 1));
    painter.restore();
}

QColor toneColor(const QPalette &palette, Tone tone)
{
    switch (tone) {
    case Tone::primary:
        return SettingsStyle::primaryColor(palette);
    case Tone::secondary:
        return SettingsStyle::secondaryColor(palette);
    case Tone::tertiary:
        return FormStyle::tertiaryColor(palette);
    }
    return SettingsStyle::primaryColor(palette);
}

QLabel *paragraph(const QString &text, const QFont &font, Tone tone, bool centred, int maximumWidth)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    label->setAlignment(centred ? Qt::AlignHCenter | Qt::AlignTop
                                : Qt::AlignLeading | Qt::AlignTop);
    // Wrapped text takes the width it is offered, up to its limit, rather than a guess of its own.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    if (maximumWidth > 0)
        label->setMaximumWidth(maximumWidth);
    setTextColor(label, toneColor(label->palette(), tone));
    return label;
}

QLabel *rowTitle(const QString &text)
{
    return paragraph(text, subheadlineFont(QFont::DemiBold), Tone::primary, false);
}

QLabel *rowDetail(const QString &text)
{
    return paragraph(text, subheadlineFont(), Tone::secondary, false);
}

QVBoxLayout *pageColumn(QWidget *page, const QMargins &padding)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(padding);
    layout->setSpacing(0);
    layout->addStretch(1);
    return layout;
}

void addCentred(QVBoxLayout *column, QWidget *part)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The part takes nearly all the room up to its maximum; what is left goes to both sides.
    row->addStretch(1);
    row->addWidget(part, 1000);
    row->addStretch(1);
    column->addLayout(row);
}

void makeProminent(QPushButton *button)
{
    const QColor accent = FormStyle::accentColor(button->palette());
    button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                           " border-radius: 7px; padding: 6px 16px; font-weight: 600; }"
                           " QPushButton:pressed { background: %2; }"
                           " QPushButton:disabled { background: %3; color: %4; }")
                    .arg(accent.name(),
                         accent.darker(115).name(),
                         SettingsStyle::withOpacity(accent, 0.35).name(QColor::HexArgb),
                         QColor(255, 255, 255, 200).name(QColor::HexArgb)));
}

void setTextColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace OnboardingStyle
