#include "OnboardingPipelineView.h"

#include "Look/DynamicColor.h"
#include "Look/Palette.h"
#include "Look/SymbolImages.h"
#include "Views/Onboarding/OnboardingAnimationClock.h"
#include "Views/Onboarding/OnboardingStyle.h"
#include "WidgetKit/ContinuousShape.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

namespace {

// Room around the 54-point plate for the halo at its largest (1.26 ×) and the glow under it.
constexpr int tileFrame = 72;

// One stage's tile: the halo, the plate with its tint, border and glow, and the symbol, plain
// and coloured, all as the stage's activity says.
class StageTile final : public QWidget
{
public:
    StageTile(QString symbolName, std::function<PipelineStageActivity()> activity)
        : m_symbolName(std::move(symbolName))
        , m_activity(std::move(activity))
    {
        setFixedSize(tileFrame, tileFrame);
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const PipelineStageActivity activity = m_activity();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = OnboardingPipelineView::tileSide;
        const QPointF center(width() / 2.0, height() / 2.0);
        const QRectF plate(center - QPointF(side / 2, side / 2), QSizeF(side, side));
        const QColor accent = Palette::onboardingAccent();

        if (activity.haloOpacity > 0) {
            const qreal haloSide = side * activity.haloScale();
            const QRectF halo(center - QPointF(haloSide / 2, haloSide / 2),
                              QSizeF(haloSide, haloSide));
            painter.save();
            painter.setOpacity(activity.haloOpacity);
            painter.setPen(QPen(Palette::withOpacity(accent, 0.18), 1.25));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(
                    ContinuousShape::continuousRoundedRect(halo, 15 * activity.haloScale()));
            painter.restore();
        }

        const QPainterPath shape = ContinuousShape::continuousRoundedRect(plate, 13);
        if (activity.shadowRadius() > 0.5) {
            // The glow under the plate: a few widening outlines, fainter outwards.
            const QRectF lowered = plate.translated(0, activity.shadowOffset());
            const int rings = 6;
            for (int ring = rings; ring >= 1; --ring) {
                const qreal grow = activity.shadowRadius() * ring / rings;
                painter.fillPath(ContinuousShape::continuousRoundedRect(
                                         lowered.adjusted(-grow, -grow, grow, grow), 13 + grow),
                                 Palette::withOpacity(accent, activity.shadowOpacity() / rings));
            }
        }
        painter.fillPath(shape, Palette::configurationEditorBackground().resolved(palette()));
        painter.fillPath(shape, Palette::quaternaryColor(palette()));
        painter.fillPath(shape, Palette::withOpacity(accent, activity.tintOpacity()));
        painter.setPen(QPen(Palette::withOpacity(accent, activity.borderOpacity()), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ContinuousShape::insideStrokePath(plate, 13, 1));

        const QRectF symbol(center - QPointF(11, 11), QSizeF(22, 22));
        SymbolImages::paint(painter, symbol, m_symbolName, Palette::secondaryColor(palette()));
        if (activity.symbolOpacity() > 0) {
            painter.setOpacity(activity.symbolOpacity());
            SymbolImages::paint(painter, symbol, m_symbolName, accent);
        }
    }

private:
    QString m_symbolName;
    std::function<PipelineStageActivity()> m_activity;
};

QLabel *centredLine(const QString &text, const QFont &font, OnboardingStyle::Tone tone)
{
    QLabel *label = OnboardingStyle::paragraph(text, font, tone, true);
    label->setWordWrap(false);
    return label;
}

class Chevron final : public QWidget
{
public:
    Chevron()
    {
        setObjectName(QStringLiteral("pipelineChevron"));
        setFixedSize(10, 12);
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolImages::paint(painter,
                            QRectF(rect()),
                            QStringLiteral("chevron.right"),
                            Palette::withOpacity(Palette::secondaryColor(palette()), 0.44));
    }
};

} // namespace

OnboardingPipelineView::OnboardingPipelineView(bool reduceMotion, QWidget *parent)
    : QWidget(parent)
    , m_clock(new OnboardingAnimationClock(
              this, 30, OnboardingAnimationClock::Start::atEveryShow, reduceMotion))
{
    setObjectName(QStringLiteral("onboardingPipeline"));
    setAccessibleName(accessibilityLabel());
    // The tiles repaint themselves on each tick; the titles under them stay still.
    m_clock->setRepaintsWidget(false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (int index = 0; index < stages().size(); ++index) {
        const Stage &stage = stages().at(index);
        if (index > 0)
            layout->addWidget(new Chevron, 0, Qt::AlignVCenter);
        auto *column = new QWidget;
        column->setObjectName(QStringLiteral("pipelineStage%1").arg(index));
        column->setFixedWidth(columnWidth);
        auto *columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        // The tile's frame leaves room for the halo: the plate stands 9 points above the title.
        columnLayout->setSpacing(9 - (tileFrame - int(tileSide)) / 2);
        auto *tile = new StageTile(stage.symbolName, [this, index] { return activity(index); });
        connect(m_clock, &OnboardingAnimationClock::ticked, tile, qOverload<>(&QWidget::update));
        columnLayout->addWidget(tile, 0, Qt::AlignHCenter);
        columnLayout->addWidget(centredLine(stage.title,
                                            OnboardingStyle::subheadlineFont(QFont::DemiBold),
                                            OnboardingStyle::Tone::primary));
        columnLayout->addWidget(centredLine(
                stage.detail, OnboardingStyle::captionFont(), OnboardingStyle::Tone::secondary));
        layout->addWidget(column, 0, Qt::AlignVCenter);
    }
}

const QList<OnboardingPipelineView::Stage> &OnboardingPipelineView::stages()
{
    static const QList<Stage> all{
            {QStringLiteral("curlybraces"),
             QStringLiteral("Your code"),
             QStringLiteral("Editor or agent")},
            {QStringLiteral("slider.horizontal.3"),
             QStringLiteral("Quillstem"),
             QStringLiteral("Saved run target")},
            {QStringLiteral("hammer.fill"),
             QStringLiteral("Xcode"),
             QStringLiteral("Builds normally")},
            {QStringLiteral("play.fill"),
             QStringLiteral("Your app"),
             QStringLiteral("Launch confirmed")},
    };
    return all;
}

QString OnboardingPipelineView::accessibilityLabel()
{
    return QStringLiteral("Your code, Quillstem saved run target, Xcode build, then your app "
                          "launches");
}

PipelineStageActivity OnboardingPipelineView::activity(int index) const
{
    return PipelineStageActivity::at(index, m_clock->elapsedSeconds(), m_clock->reducesMotion());
}
