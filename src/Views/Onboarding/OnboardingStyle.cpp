/*
 * Builds the walkthrough's fonts, translucent fills, ready-made labels, buttons and layouts, and
 * its gradient symbols, from the widget kit and the Look palette helpers. Colours come from the
 * palette a widget has: setTone, setTint and makeProminent hand their colour recipes to
 * PaletteFollower instead of setting a colour once. pageColumn and addCentred work as a pair: the
 * first makes the column, and the second puts each part into it in a row of its own.
 * paintGradientSymbol recolours a white symbol with the gradient, and surfacesUnder lists the
 * backgrounds whose contrast that gradient is tuned against.
 */
#include "OnboardingStyle.h"

#include "Look/DynamicColor.h"
#include "Look/Palette.h"
#include "Look/SymbolImages.h"
#include "WidgetKit/ContinuousShape.h"
#include "WidgetKit/KitStyle.h"
#include "WidgetKit/PaletteFollower.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace OnboardingStyle {

QFont titleFont(int pixelSize)
{
    return KitStyle::systemFont(pixelSize, QFont::Bold);
}

QFont title3Font(QFont::Weight weight)
{
    return KitStyle::systemFont(15, weight);
}

QFont headlineFont()
{
    return KitStyle::systemFont(13, QFont::DemiBold);
}

QFont subheadlineFont(QFont::Weight weight)
{
    return KitStyle::systemFont(11, weight);
}

QFont captionFont(QFont::Weight weight)
{
    return KitStyle::captionFont(weight);
}

QColor materialColor(const QPalette &palette, bool thick)
{
    const bool dark = DynamicColor::isDark(palette);
    // Dark appearance uses a dark grey and light appearance uses white; only the alpha depends on
    // `thick`. Example: light palette, thick false gives white at alpha 0.62, about 158 of 255.
    QColor base = dark ? QColor(58, 58, 60) : QColor(Qt::white);
    base.setAlphaF(thick ? 0.86f : 0.62f);
    return base;
}

void paintCard(QPainter &painter,
               const QRectF &rect,
               qreal radius,
               qreal borderOpacity,
               const QPalette &palette)
{
    // save/restore keeps the antialiasing hint, pen and brush set here from leaking into the
    // caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The fill goes first, so the 1-pixel hairline is drawn on top of it and not covered.
    painter.fillPath(ContinuousShape::continuousRoundedRect(rect, radius), materialColor(palette));
    painter.setPen(QPen(Palette::withOpacity(Palette::primaryColor(palette), borderOpacity), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ContinuousShape::insideStrokePath(rect, radius, 1));
    painter.restore();
}

QColor toneColor(const QPalette &palette, Tone tone)
{
    switch (tone) {
    case Tone::primary:
        return Palette::primaryColor(palette);
    case Tone::secondary:
        return Palette::secondaryColor(palette);
    case Tone::tertiary:
        return Palette::tertiaryColor(palette);
    }
    // Reached only for a value outside the three enumerators; it falls back to the primary colour.
    return Palette::primaryColor(palette);
}

QLabel *paragraph(const QString &text, const QFont &font, Tone tone, bool centred, int maximumWidth)
{
    auto *label = new QLabel(text);
    // Plain text, so anything that looks like markup is shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    label->setAlignment(centred ? Qt::AlignHCenter | Qt::AlignTop
                                : Qt::AlignLeading | Qt::AlignTop);
    // Wrapped text takes the width it is offered, up to its limit, rather than a guess of its own.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Lets the layout ask for the label's height at the width it actually gives, so wrapped lines
    // get their full height.
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    // Zero or a negative width sets no limit.
    if (maximumWidth > 0)
        label->setMaximumWidth(maximumWidth);
    setTone(label, tone);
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
    auto *outer = new QVBoxLayout(page);
    // The side padding is a fixed margin. The top and bottom padding are spacers with a Preferred
    // policy, which can shrink to 0 when the page is short of room.
    outer->setContentsMargins(padding.left(), 0, padding.right(), 0);
    outer->setSpacing(0);
    const auto yielding = [](int height) {
        return new QSpacerItem(
                0, std::max(0, height), QSizePolicy::Minimum, QSizePolicy::Preferred);
    };
    outer->addSpacerItem(yielding(padding.top()));
    auto *layout = new QVBoxLayout;
    layout->setSpacing(0);
    // The leading stretch and the caller's closing addStretch split the spare height, which
    // centres the parts vertically. Stretch 1 in the outer layout gives this inner column all the
    // height between the two spacers.
    layout->addStretch(1);
    outer->addLayout(layout, 1);
    outer->addSpacerItem(yielding(padding.bottom()));
    return layout;
}

void addCentred(QVBoxLayout *column, QWidget *part)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The part takes nearly all the room up to its maximum; what is left goes to both sides.
    row->addStretch(1);
    // With stretches 1, 1000 and 1, spare width goes about 1000 to 1 to the part until it reaches
    // its maximum width; after that only the sides grow. Example: 1002 spare pixels give 1000 to
    // the part and 1 to each side.
    row->addWidget(part, 1000);
    row->addStretch(1);
    column->addLayout(row);
}

QPushButton *button(const QString &objectName, const QString &title, const QString &help)
{
    auto *result = new QPushButton(title);
    result->setObjectName(objectName);
    result->setToolTip(help);
    // Not auto-default, so gaining focus never makes it the dialog default; the view's own Return
    // shortcut decides what Return presses.
    result->setAutoDefault(false);
    return result;
}

QVBoxLayout *titleAndCaption(QWidget *title, QWidget *caption, int spacing)
{
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(spacing);
    texts->addWidget(title);
    texts->addWidget(caption);
    return texts;
}

void makeProminent(QPushButton *button)
{
    PaletteFollower::follow(button, [button] {
        const QColor accent = Palette::legible(
                Palette::accentColor(PaletteFollower::inherited(button)), QColor(Qt::white));
        // The pressed fill is the accent at darker(115), meaning its value is divided by 1.15. The
        // disabled fill is the accent at 35% opacity with white text at alpha 200. HexArgb keeps
        // those alphas in the sheet; name() alone would drop them.
        const QString sheet
                = QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                 " border-radius: 7px; padding: 6px 16px; font-weight: 600; }"
                                 " QPushButton:pressed { background: %2; }"
                                 " QPushButton:disabled { background: %3; color: %4; }")
                          .arg(accent.name(),
                               accent.darker(115).name(),
                               Palette::withOpacity(accent, 0.35).name(QColor::HexArgb),
                               QColor(255, 255, 255, 200).name(QColor::HexArgb));
        // Setting a style sheet repolishes the button, so an unchanged sheet is not set again.
        if (button->styleSheet() != sheet)
            button->setStyleSheet(sheet);
    });
}

QScrollArea *scrollArea(const QString &objectName, QWidget *content)
{
    auto *area = new QScrollArea;
    area->setObjectName(objectName);
    area->setWidget(content);
    // The content is resized to the viewport, so its layout takes the viewport's width; scrolling
    // starts only when its minimum height exceeds the viewport's height.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    // The backdrop shows through. No style sheet: it would keep the palette from reaching the
    // page's texts when the desktop's appearance changes.
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

void setTone(QLabel *label, Tone tone)
{
    PaletteFollower::derive(label, [tone](QPalette &palette) {
        // Only WindowText changes; every other role keeps the palette that was handed in.
        palette.setColor(QPalette::WindowText, toneColor(palette, tone));
    });
}

void setTint(QLabel *label, const QColor &tint)
{
    PaletteFollower::derive(label, [tint](QPalette &palette) {
        // The tint is adjusted against the label's own Window colour, not a fixed background.
        palette.setColor(QPalette::WindowText,
                         Palette::legible(tint, palette.color(QPalette::Window)));
    });
}

QList<QColor> surfacesUnder(const QPalette &palette, const QColor &fill)
{
    // The backdrop's ground, the same under both of its glows, and each under a tile's card.
    const QColor ground = Palette::configurationEditorBackground().resolved(palette);
    // The glow is the onboarding accent at 10% over the palette's accent at 7% over the ground.
    const QColor glowed = Palette::over(
            Palette::withOpacity(Palette::onboardingAccent(), 0.10),
            Palette::over(Palette::withOpacity(Palette::accentColor(palette), 0.07), ground));
    QList<QColor> surfaces;
    // The list comes out in four entries, in this order: bare ground, ground under a card, bare
    // glow, and glow under a card, each with `fill` laid over it.
    for (const QColor &page : {ground, glowed}) {
        for (const QColor &under : {page, Palette::over(materialColor(palette), page)})
            surfaces.append(Palette::over(fill, under));
    }
    return surfaces;
}

void paintGradientSymbol(QPainter &painter,
                         const QRectF &rect,
                         const QString &symbolName,
                         const QList<QColor> &surfaces)
{
    if (rect.isEmpty())
        return;
    // With no device, the ratio falls back to 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The image is sized in device pixels and rounded up. Example: a 17 × 17 rect at ratio 1.5
    // gives 25.5, so the image is 26 × 26. setDevicePixelRatio then lets the painting below use
    // logical coordinates.
    QImage image(QSize(int(std::ceil(rect.width() * ratio)), int(std::ceil(rect.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage is uninitialised, so it is cleared first to leave the area outside the symbol
    // transparent.
    image.fill(Qt::transparent);
    const QRectF local(QPointF(0, 0), rect.size());
    {
        // This painter lives in its own block, so it has finished with the image before drawImage
        // reads it.
        QPainter mask(&image);
        SymbolImages::paint(mask, local, symbolName, Qt::white);
        // SourceIn keeps the gradient only where the white symbol already has alpha, so the
        // gradient takes the symbol's shape.
        mask.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QLinearGradient gradient = Palette::onboardingGradient(local);
        // With no surfaces, the gradient keeps the stock colours of onboardingGradient.
        if (!surfaces.isEmpty()) {
            // Both ends of the walkthrough's hues as deep (or as light) as the surfaces ask.
            gradient.setColorAt(0,
                                Palette::legible(Palette::onboardingAccent(),
                                                 surfaces,
                                                 Palette::symbolContrast));
            gradient.setColorAt(1,
                                Palette::legible(Palette::onboardingDeepAccent(),
                                                 surfaces,
                                                 Palette::symbolContrast));
        }
        mask.fillRect(local, gradient);
    }
    // Drawing into the logical rect maps the device-pixel image back to its place at the painter's
    // scale.
    painter.drawImage(rect, image);
}

} // namespace OnboardingStyle
