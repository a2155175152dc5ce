/*
 * Draws a still picture of a desktop top bar with a pulsing frame around the play icon, and under
 * it a right-aligned callout with an arrow pointing up at that icon. The bar is painted in
 * MenuBarMock, and PlayHighlight, a sibling placed over the bar's play frame, repaints with the
 * animation clock: it draws the frame's cached images at the strength highlight() returns, then
 * the glyph at full opacity. The highlight stays 0 until the first show, when the clock also
 * starts. Both widgets take the frame's place from MenuBarMock::playFrame, so the bar and the
 * highlight line up.
 */
#include "QuillstemMenuBarPreview.h"

#include "Look/Palette.h"
#include "Look/SymbolImages.h"
#include "ViewModels/Onboarding/OnboardingMotion.h"
#include "Views/Onboarding/OnboardingAnimationClock.h"
#include "Views/Onboarding/OnboardingShadowEffect.h"
#include "Views/Onboarding/OnboardingStyle.h"
#include "WidgetKit/ContinuousShape.h"
#include "WidgetKit/KitStyle.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace {

// The bar itself, drawn in one piece: a desktop's top bar, with the way to its applications, the
// file manager in front ("Files") and its first menu, then at the trailing edge the status icons
// and our play icon.
class MenuBarMock final : public QWidget
{
public:
    MenuBarMock()
    {
        setObjectName(QStringLiteral("menuBarMock"));
        setFixedHeight(QuillstemMenuBarPreview::barHeight);
        // The bar carries the shadow, so it is kept out of the per-frame repaint; the pulsing part
        // lives in PlayHighlight.
        OnboardingShadowEffect::attach(this, QColor(0, 0, 0, 31), 12, QPointF(0, 6));
    }

    // Where the play icon's frame is, in the bar.
    static QRectF playFrame(const QRectF &bar)
    {
        // Right-aligned trailingPadding from the bar's end, 25 tall and centred vertically: for a
        // bar 36 tall, the frame runs from 5.5 to 30.5.
        const qreal playRight = bar.width() - QuillstemMenuBarPreview::trailingPadding;
        return {playRight - QuillstemMenuBarPreview::playFrameWidth,
                bar.height() / 2 - 12.5,
                QuillstemMenuBarPreview::playFrameWidth,
                25};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bar(rect());
        painter.fillPath(ContinuousShape::continuousRoundedRect(bar, 11),
                         OnboardingStyle::materialColor(palette(), true));
        const QColor primary = Palette::primaryColor(palette());
        painter.setPen(QPen(Palette::withOpacity(primary, 0.12), 1));
        painter.drawPath(ContinuousShape::insideStrokePath(bar, 11, 1));

        const qreal middle = bar.height() / 2;
        // The leading items start at the same padding the play frame keeps from the trailing edge,
        // each followed by a 13 gap: 14 for the grid symbol, then each word's measured width.
        qreal x = QuillstemMenuBarPreview::trailingPadding;
        SymbolImages::paint(painter,
                            QRectF(x, middle - 7, 14, 14),
                            QStringLiteral("circle.grid.3x3.fill"),
                            primary);
        x += 14 + 13;
        x += drawText(painter, x, QStringLiteral("Files"), QFont::DemiBold, primary) + 13;
        drawText(painter,
                 x,
                 QStringLiteral("Edit"),
                 QFont::Normal,
                 Palette::secondaryColor(palette()));

        // From the trailing edge: the play icon's frame (drawn by PlayHighlight, above the
        // bar), then battery and wifi before it.
        const QRectF play = playFrame(bar);
        // Each symbol sits 13 before the next, so the battery's right edge is 13 left of the frame
        // and the wifi symbol's 13 left of the battery.
        const QRectF battery(play.left() - 13 - 22, middle - 11, 22, 22);
        const QRectF wifi(battery.left() - 13 - 16, middle - 8, 16, 16);
        SymbolImages::paint(painter, battery, QStringLiteral("battery.100"), primary);
        SymbolImages::paint(painter, wifi, QStringLiteral("wifi"), primary);
    }

private:
    qreal drawText(QPainter &painter,
                   qreal x,
                   const QString &text,
                   QFont::Weight weight,
                   const QColor &color)
    {
        const QFont font = KitStyle::systemFont(13, weight);
        const qreal width = QFontMetricsF(font).horizontalAdvance(text);
        painter.setFont(font);
        painter.setPen(color);
        // The rectangle allows 2 beyond the measured advance, while the caller moves on by the
        // advance alone, so the gaps stay exactly 13.
        painter.drawText(
                QRectF(x, 0, width + 2, height()), Qt::AlignLeading | Qt::AlignVCenter, text);
        return width;
    }
};

// The play icon and its pulsing frame, over the bar and a sibling of it: the bar and its shadow
// stay as they are while this repaints every frame. As tall as the bar and a point wider than
// the frame on each side, so it draws at the bar's own coordinates.
class PlayHighlight final : public QWidget
{
public:
    PlayHighlight(QWidget *bar, std::function<qreal()> highlight, QWidget *parent)
        : QWidget(parent)
        , m_bar(bar)
        , m_highlight(std::move(highlight))
    {
        setObjectName(QStringLiteral("menuBarPlayHighlight"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(QString());
        // Watching the bar lets the highlight follow it whenever the layout moves or resizes it,
        // since the two are siblings and nothing else ties their positions together.
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_bar && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            follow();
        return QWidget::eventFilter(watched, event);
    }

    void changeEvent(QEvent *event) override
    {
        // The cached images hold palette colours, so they are dropped here and rebuilt on the next
        // paint.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            m_frame = {};
        QWidget::changeEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const qreal ratio = painter.device()->devicePixelRatioF();
        // Rebuilt when missing or when the device pixel ratio differs, for example after a move to
        // a screen with another scale.
        if (m_frame.fill.isNull() || m_frame.fill.devicePixelRatio() != ratio)
            m_frame = frame(ratio);
        const qreal highlight = m_highlight();
        // The opacity scales both cached pictures, so a highlight of 0.5 shows the fill at 0.1 and
        // the border at 0.275 of the accent; it goes back to 1 before the glyph is drawn.
        painter.setOpacity(highlight);
        painter.drawImage(0, 0, m_frame.fill);
        painter.drawImage(0, 0, m_frame.border);
        painter.setOpacity(1);
        painter.setRenderHint(QPainter::Antialiasing);
        // Shifting by the placement lets everything below use the bar's coordinates, as playFrame
        // returns them.
        painter.translate(-m_placed.topLeft());
        const QRectF play = MenuBarMock::playFrame(QRectF(m_bar->rect()));
        const QRectF glyph(play.center() - QPointF(6, 6), QSizeF(12, 12));
        // Standing out from the bar and from the frame at its strongest, in either appearance.
        const QColor bar = Palette::over(OnboardingStyle::materialColor(palette(), true),
                                         palette().color(QPalette::Window));
        const QColor framed
                = Palette::over(Palette::withOpacity(Palette::onboardingAccent(), 0.2), bar);
        // The glyph's colour slides from the primary colour at 0 to the deep accent at 1, and is
        // then passed to Palette::legible with both backgrounds it can sit on.
        SymbolImages::paint(painter,
                            glyph,
                            QStringLiteral("play.fill"),
                            Palette::legible(Palette::mix(Palette::primaryColor(palette()),
                                                          Palette::onboardingDeepAccent(),
                                                          highlight),
                                             {framed, bar},
                                             Palette::symbolContrast));
    }

private:
    void follow()
    {
        const QRectF play = MenuBarMock::playFrame(QRectF(m_bar->rect()));
        // Whole pixels, one wider on each side than the play frame and the bar's full height: a
        // frame from 250.4 and 40 wide gives x 249 and width 42, from the floor of the left and
        // the ceiling of the width.
        m_placed = QRect(int(std::floor(play.left())) - 1,
                         0,
                         int(std::ceil(play.width())) + 2,
                         m_bar->height());
        // m_placed is in the bar's coordinates; adding the bar's position turns it into the shared
        // parent's.
        setGeometry(m_placed.translated(m_bar->pos()));
        // The size may have changed, so the cached images are dropped.
        m_frame = {};
        // Kept above the bar in stacking order, since both share a parent.
        raise();
    }

    // The frame's fill and border fully highlighted; each frame draws them at the highlight's
    // strength, so that the pulse repaints only pictures.
    struct Frame
    {
        QImage fill;
        QImage border;
    };

    Frame frame(qreal ratio) const
    {
        const auto blank = [&] {
            // Both images match the widget's size in device pixels, start transparent and carry
            // the ratio, so they draw at the widget's logical size.
            QImage image(QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio))),
                         QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            return image;
        };
        Frame result{blank(), blank()};
        const QRectF play = MenuBarMock::playFrame(QRectF(m_bar->rect()));
        {
            QPainter painter(&result.fill);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(-m_placed.topLeft());
            // The same 0.2 accent that paintEvent composites as framed, so the glyph's contrast is
            // judged against the fill at full strength.
            painter.fillPath(ContinuousShape::continuousRoundedRect(play, 6),
                             Palette::withOpacity(Palette::onboardingAccent(), 0.2));
        }
        {
            QPainter painter(&result.border);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(-m_placed.topLeft());
            painter.setPen(QPen(Palette::withOpacity(Palette::onboardingAccent(), 0.55), 1));
            painter.drawPath(ContinuousShape::insideStrokePath(play, 6, 1));
        }
        return result;
    }

    QWidget *m_bar;
    std::function<qreal()> m_highlight;
    // Where it stands, in the bar's coordinates.
    QRect m_placed;
    // Empty until the first paint, and again after any move, resize, palette or style change.
    Frame m_frame;
};

// The callout's arrow, pointing up at the play icon.
class CalloutArrow final : public QWidget
{
public:
    CalloutArrow()
    {
        // As wide as the play frame; because the callout row's right margin equals
        // trailingPadding, the arrow sits exactly under the frame and its 12-wide symbol under the
        // glyph.
        setFixedSize(QuillstemMenuBarPreview::playFrameWidth, 16);
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolImages::paint(painter,
                            QRectF(width() / 2.0 - 6, 2, 12, 12),
                            QStringLiteral("arrow.up"),
                            Palette::onboardingDeepAccent());
    }
};

} // namespace

QuillstemMenuBarPreview::QuillstemMenuBarPreview(const std::optional<QString> &configurationName,
                                                 bool reduceMotion,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_configurationName(configurationName)
    , m_bar(new MenuBarMock)
    , m_callout(OnboardingStyle::paragraph(calloutText(configurationName),
                                           OnboardingStyle::subheadlineFont(QFont::Medium),
                                           OnboardingStyle::Tone::secondary,
                                           false))
{
    setObjectName(QStringLiteral("menuBarPreview"));
    setAccessibleName(accessibilityLabel(configurationName));
    setFixedWidth(previewWidth);
    m_callout->setObjectName(QStringLiteral("menuBarCallout"));
    // Trailing alignment ends the text just before the arrow.
    m_callout->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    // Only the play icon moves: it alone repaints with the clock.
    auto *playHighlight = new PlayHighlight(
            m_bar, [this] { return highlight(); }, this);
    // The clock is bound to the highlight widget at 30 frames a second and starts at the first
    // show, the same moment showEvent turns highlight() on.
    m_clock = new OnboardingAnimationClock(
            playHighlight, 30, OnboardingAnimationClock::Start::atFirstShow, reduceMotion);

    auto *calloutRow = new QHBoxLayout;
    calloutRow->setContentsMargins(0, 0, trailingPadding, 0);
    calloutRow->setSpacing(0);
    calloutRow->addWidget(m_callout, 1);
    calloutRow->addWidget(new CalloutArrow, 0, Qt::AlignVCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_bar);
    layout->addLayout(calloutRow);
}

qreal QuillstemMenuBarPreview::highlight() const
{
    // Before the first show the pulse is off and the frame stays invisible; afterwards its
    // strength comes from the clock's elapsed time and the reduce-motion choice.
    if (!m_highlightsQuillstem)
        return 0;
    return OnboardingMotion::menuBarHighlight(m_clock->elapsedSeconds(), m_clock->reducesMotion());
}

QString QuillstemMenuBarPreview::calloutText(const std::optional<QString> &configurationName)
{
    // A name of Demo reads "Demo is active here"; without a name the callout says where Quillstem
    // will wait instead.
    if (configurationName)
        return *configurationName + QStringLiteral(" is active here");
    return QStringLiteral("Quillstem will wait here");
}

QString QuillstemMenuBarPreview::accessibilityLabel(const std::optional<QString> &configurationName)
{
    // Adds the name as a second sentence when there is one; otherwise only the first sentence.
    if (configurationName)
        return QStringLiteral("Quillstem play icon in the panel. ") + *configurationName
                + QStringLiteral(" is the active configuration.");
    return QStringLiteral("Quillstem play icon in the panel.");
}

void QuillstemMenuBarPreview::showEvent(QShowEvent *event)
{
    // Set on every show, and nothing in this file clears it, so hiding the page leaves the pulse
    // on for the next show.
    m_highlightsQuillstem = true;
    QWidget::showEvent(event);
}
