#include "QuillstemMenuBarPreview.h"

#include "Look/Palette.h"
#include "Look/SymbolImages.h"
#include "ViewModels/Onboarding/OnboardingMotion.h"
#include "Views/Onboarding/OnboardingAnimationClock.h"
#include "Views/Onboarding/OnboardingStyle.h"
#include "WidgetKit/ContinuousShape.h"
#include "WidgetKit/KitStyle.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

namespace {

// The bar itself, drawn in one piece: apple, "Finder", "File", then at the trailing edge the
// status icons and our play icon.
class MenuBarMock final : public QWidget
{
public:
    explicit MenuBarMock(std::function<qreal()> highlight)
        : m_highlight(std::move(highlight))
    {
        setObjectName(QStringLiteral("menuBarMock"));
        setFixedHeight(QuillstemMenuBarPreview::barHeight);
        KitStyle::setShadow(this, QColor(0, 0, 0, 31), 12, QPointF(0, 6));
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
        qreal x = QuillstemMenuBarPreview::trailingPadding;
        SymbolImages::paint(
                painter, QRectF(x, middle - 7, 14, 14), QStringLiteral("apple.logo"), primary);
        x += 14 + 13;
        x += drawText(painter, x, QStringLiteral("Finder"), QFont::DemiBold, primary) + 13;
        drawText(painter,
                 x,
                 QStringLiteral("File"),
                 QFont::Normal,
                 Palette::secondaryColor(palette()));

        // From the trailing edge: the play icon's frame, then battery and wifi before it.
        const qreal playRight = bar.width() - QuillstemMenuBarPreview::trailingPadding;
        const QRectF play(playRight - QuillstemMenuBarPreview::playFrameWidth,
                          middle - 12.5,
                          QuillstemMenuBarPreview::playFrameWidth,
                          25);
        const QRectF battery(play.left() - 13 - 22, middle - 11, 22, 22);
        const QRectF wifi(battery.left() - 13 - 16, middle - 8, 16, 16);
        SymbolImages::paint(painter, battery, QStringLiteral("battery.100"), primary);
        SymbolImages::paint(painter, wifi, QStringLiteral("wifi"), primary);

        const qreal highlight = m_highlight();
        const QPainterPath frame = ContinuousShape::continuousRoundedRect(play, 6);
        painter.fillPath(frame, Palette::withOpacity(Palette::onboardingAccent(), 0.2 * highlight));
        painter.setPen(
                QPen(Palette::withOpacity(Palette::onboardingAccent(), 0.55 * highlight), 1));
        painter.drawPath(ContinuousShape::insideStrokePath(play, 6, 1));
        const QRectF glyph(play.center() - QPointF(6, 6), QSizeF(12, 12));
        SymbolImages::paint(painter,
                            glyph,
                            QStringLiteral("play.fill"),
                            Palette::mix(primary, Palette::onboardingDeepAccent(), highlight));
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
        painter.drawText(
                QRectF(x, 0, width + 2, height()), Qt::AlignLeading | Qt::AlignVCenter, text);
        return width;
    }

    std::function<qreal()> m_highlight;
};

// The callout's arrow, pointing up at the play icon.
class CalloutArrow final : public QWidget
{
public:
    CalloutArrow()
    {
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
    , m_clock(new OnboardingAnimationClock(
              this, 30, OnboardingAnimationClock::Start::atFirstShow, reduceMotion))
    , m_bar(new MenuBarMock([this] { return highlight(); }))
    , m_callout(OnboardingStyle::paragraph(calloutText(configurationName),
                                           OnboardingStyle::subheadlineFont(QFont::Medium),
                                           OnboardingStyle::Tone::secondary,
                                           false))
{
    setObjectName(QStringLiteral("menuBarPreview"));
    setAccessibleName(accessibilityLabel(configurationName));
    setFixedWidth(previewWidth);
    m_callout->setObjectName(QStringLiteral("menuBarCallout"));
    m_callout->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    // The bar repaints with the clock; the preview itself has nothing that moves.
    connect(m_clock, &OnboardingAnimationClock::ticked, m_bar, qOverload<>(&QWidget::update));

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
    if (!m_highlightsQuillstem)
        return 0;
    return OnboardingMotion::menuBarHighlight(m_clock->elapsedSeconds(), m_clock->reducesMotion());
}

QString QuillstemMenuBarPreview::calloutText(const std::optional<QString> &configurationName)
{
    if (configurationName)
        return *configurationName + QStringLiteral(" is active here");
    return QStringLiteral("Quillstem will wait here");
}

QString QuillstemMenuBarPreview::accessibilityLabel(const std::optional<QString> &configurationName)
{
    if (configurationName)
        return QStringLiteral("Quillstem play icon in the menu bar. ") + *configurationName
                + QStringLiteral(" is the active configuration.");
    return QStringLiteral("Quillstem play icon in the menu bar.");
}

void QuillstemMenuBarPreview::showEvent(QShowEvent *event)
{
    m_highlightsQuillstem = true;
    QWidget::showEvent(event);
}
