#include "RunnerMenuHeaderView.h"

#include "Look/Palette.h"
#include "Look/SymbolImages.h"
#include "Models/ShortenedText.h"
#include "WidgetKit/PaletteFollower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int headerWidth = 280;
constexpr int headerHeight = 58;
constexpr int iconSide = 14;
constexpr int tileSide = 30;

// What the menu may draw behind the header: its fields' colour or its window's, each also a
// little lighter, as widget styles draw a menu's panel.
QList<QColor> menuSurfaces(const QPalette &palette, const QColor &over = Qt::transparent)
{
    QList<QColor> surfaces;
    for (const QColor &ground : {palette.color(QPalette::Base), palette.color(QPalette::Window)}) {
        for (const QColor &panel : {ground, ground.lighter(110)})
            surfaces.append(Palette::over(over, panel));
    }
    return surfaces;
}

// The secondary label colour, deepened or lightened as far as it must be to read on the menu in
// either appearance; the symbol on its tile there as text would, its strokes being as thin.
QColor secondaryLabelColor(const QPalette &palette,
                           qreal contrast,
                           const QColor &tile = Qt::transparent)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.55);
    return Palette::legible(color, menuSurfaces(palette, tile), contrast);
}

// A template symbol drawn in one colour, scaled down only.
QPixmap tintedSymbol(const QString &name, const QColor &color, qreal ratio)
{
    const QIcon icon = SymbolImages::icon(name);
    if (icon.isNull())
        return {};
    const int side = qRound(iconSide * ratio);
    QPixmap image = icon.pixmap(QSize(side, side));
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(1.0);
    {
        QPainter tint(&image);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(image.rect(), color);
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

// The soft tile behind the symbol: the label colour at a tenth.
QColor tileColorIn(const QPalette &palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.1);
    return color;
}

QLabel *label(const QFont &font, QWidget *parent)
{
    auto *text = new QLabel(parent);
    text->setFont(font);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(false);
    return text;
}

QString fitted(const QString &text, const QFontMetrics &metrics, int width)
{
    return ShortenedText::shortened(text, [&metrics, width](QStringView candidate) {
        return metrics.horizontalAdvance(candidate.toString()) <= width;
    });
}

} // namespace

RunnerMenuHeaderView::RunnerMenuHeaderView(const RunnerMenuHeaderPresentation &presentation,
                                           QWidget *parent)
    : QWidget(parent)
    , m_presentation(presentation)
{
    setObjectName(QStringLiteral("runnerMenuHeader"));
    setFixedSize(headerWidth, headerHeight);

    m_contentView = new QWidget(this);
    m_iconBackgroundView = new QWidget(m_contentView);
    m_iconBackgroundView->setObjectName(QStringLiteral("runnerMenuHeaderIconTile"));
    m_iconBackgroundView->setFixedSize(tileSide, tileSide);
    m_iconView = new QLabel(m_iconBackgroundView);
    m_iconView->setObjectName(QStringLiteral("runnerMenuHeaderIcon"));
    m_iconView->setGeometry(
            (tileSide - iconSide) / 2, (tileSide - iconSide) / 2, iconSide, iconSide);
    m_iconView->setAlignment(Qt::AlignCenter);
    // The tile and the symbol on it follow the menu's palette: a switch of the desktop's scheme
    // while the menu is open shows at once, not at its next opening.
    PaletteFollower::follow(this, [this] {
        const QColor tileColor = tileColorIn(palette());
        m_iconBackgroundView->setStyleSheet(
                QStringLiteral("#runnerMenuHeaderIconTile { background: rgba(%1, %2, %3, %4); "
                               "border-radius: 7px; }")
                        .arg(tileColor.red())
                        .arg(tileColor.green())
                        .arg(tileColor.blue())
                        .arg(tileColor.alpha()));
        m_iconView->setPixmap(
                tintedSymbol(m_presentation.systemImageName,
                             secondaryLabelColor(palette(), Palette::textContrast, tileColor),
                             devicePixelRatioF()));
    });

    QFont titleFont = font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::DemiBold);
    QFont subtitleFont = font();
    subtitleFont.setPixelSize(11);
    subtitleFont.setWeight(QFont::Normal);
    m_titleLabel = label(titleFont, m_contentView);
    m_titleLabel->setObjectName(QStringLiteral("runnerMenuHeaderTitle"));
    m_subtitleLabel = label(subtitleFont, m_contentView);
    m_subtitleLabel->setObjectName(QStringLiteral("runnerMenuHeaderSubtitle"));
    PaletteFollower::derive(m_subtitleLabel, [](QPalette &palette) {
        palette.setColor(QPalette::WindowText, secondaryLabelColor(palette, Palette::textContrast));
    });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 5, 6, 5);
    outer->addWidget(m_contentView);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    texts->addWidget(m_titleLabel);
    texts->addWidget(m_subtitleLabel);

    auto *row = new QHBoxLayout(m_contentView);
    row->setContentsMargins(9, 0, 9, 0);
    row->setSpacing(9);
    row->addWidget(m_iconBackgroundView, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);

    // Both texts keep to one line and end in an ellipsis after a whole word when they do not
    // fit.
    const int textWidth = headerWidth - 2 * 6 - 9 - tileSide - 9 - 9;
    m_titleLabel->setText(fitted(presentation.title, m_titleLabel->fontMetrics(), textWidth));
    m_subtitleLabel->setText(
            fitted(presentation.subtitle, m_subtitleLabel->fontMetrics(), textWidth));

    // One element for assistive technology; the parts carry nothing of their own.
    setAccessibleName(presentation.accessibilityLabel());
    for (QWidget *part : {static_cast<QWidget *>(m_iconView),
                          static_cast<QWidget *>(m_titleLabel),
                          static_cast<QWidget *>(m_subtitleLabel)})
        part->setAccessibleName(QString());
}

QSize RunnerMenuHeaderView::sizeHint() const
{
    return {headerWidth, headerHeight};
}
