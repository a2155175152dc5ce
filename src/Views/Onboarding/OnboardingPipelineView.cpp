#include "OnboardingPipelineView.h"

#include "Look/DynamicColor.h"
#include "Look/Palette.h"
#include "Look/SymbolImages.h"
#include "Views/Onboarding/OnboardingAnimationClock.h"
#include "Views/Onboarding/OnboardingStyle.h"
#include "WidgetKit/ContinuousShape.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Room around the 54-point plate for the halo at its largest (1.26 ×) and the glow under it.
constexpr int tileFrame = 72;
// A stage's glow is drawn at one step per frame through its window: finer steps would not show.
constexpr int glowSteps
        = int(PipelineStageActivity::activeDuration * OnboardingPipelineView::framesPerSecond);

int glowStep(const PipelineStageActivity &activity)
{
    return std::clamp(int(std::lround(activity.progress * glowSteps)), 0, glowSteps);
}

QImage blankPicture(qreal ratio)
{
    const int side = int(std::ceil(tileFrame * ratio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// A stage's tile without its symbol: the halo, and the plate with its tint, border and glow, all
// as the activity says.
void paintPlate(QPainter &painter, const PipelineStageActivity &activity, const QPalette &palette)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = OnboardingPipelineView::tileSide;
    const QPointF center(tileFrame / 2.0, tileFrame / 2.0);
    const QRectF plate(center - QPointF(side / 2, side / 2), QSizeF(side, side));
    const QColor accent = Palette::onboardingAccent();

    if (activity.haloOpacity > 0) {
        const qreal haloSide = side * activity.haloScale();
        const QRectF halo(center - QPointF(haloSide / 2, haloSide / 2), QSizeF(haloSide, haloSide));
        painter.save();
        painter.setOpacity(activity.haloOpacity);
        painter.setPen(QPen(Palette::withOpacity(accent, 0.18), 1.25));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ContinuousShape::continuousRoundedRect(halo, 15 * activity.haloScale()));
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
    painter.fillPath(shape, Palette::configurationEditorBackground().resolved(palette));
    painter.fillPath(shape, Palette::quaternaryColor(palette));
    painter.fillPath(shape, Palette::withOpacity(accent, activity.tintOpacity()));
    painter.setPen(QPen(Palette::withOpacity(accent, activity.borderOpacity()), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ContinuousShape::insideStrokePath(plate, 13, 1));
}

QRectF symbolRect()
{
    const QPointF center(tileFrame / 2.0, tileFrame / 2.0);
    return {center - QPointF(11, 11), QSizeF(22, 22)};
}

} // namespace

// The tiles' pictures without their symbols, shared by the four tiles: a stage's glow grows and
// fades through large soft shapes that the painter would hand to its thread pool every frame, so
// each step is drawn once per look and kept.
struct OnboardingPipelineView::TilePictures
{
    struct Look
    {
        qreal ratio = 0;
        QColor background;
        QColor quaternary;

        bool operator==(const Look &) const = default;
    };

    const QImage &at(int step, const QPalette &palette, qreal ratio)
    {
        const Look look{ratio,
                        Palette::configurationEditorBackground().resolved(palette),
                        Palette::quaternaryColor(palette)};
        if (look != m_look) {
            m_pictures.clear();
            m_look = look;
        }
        auto found = m_pictures.find(step);
        if (found == m_pictures.end()) {
            QImage image = blankPicture(ratio);
            {
                QPainter painter(&image);
                const double seconds = PipelineStageActivity::activeDuration * step / glowSteps;
                paintPlate(painter, PipelineStageActivity::at(0, seconds, false), palette);
            }
            found = m_pictures.insert(step, std::move(image));
            ++drawn;
        }
        return *found;
    }

    int drawn = 0;

private:
    Look m_look;
    QHash<int, QImage> m_pictures;
};

// One stage's tile: its picture for the glow's step now, then the symbol, plain and in the
// accent as the stage's activity says.
class OnboardingPipelineView::Tile final : public QWidget
{
public:
    Tile(QString symbolName,
         std::function<PipelineStageActivity()> activity,
         TilePictures *pictures)
        : m_symbolName(std::move(symbolName))
        , m_activity(std::move(activity))
        , m_pictures(pictures)
    {
        setFixedSize(tileFrame, tileFrame);
        setAccessibleName(QString());
    }

    // Whether what it shows now differs from what it drew last.
    bool hasMoved() const { return glowStep(m_activity()) != m_paintedStep; }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            m_symbols = {};
        QWidget::changeEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const PipelineStageActivity activity = m_activity();
        QPainter painter(this);
        const qreal ratio = painter.device()->devicePixelRatioF();
        m_paintedStep = glowStep(activity);
        if (m_symbols.plain.isNull() || m_symbols.plain.devicePixelRatio() != ratio)
            m_symbols = symbols(ratio);
        painter.drawImage(0, 0, m_pictures->at(m_paintedStep, palette(), ratio));
        painter.drawImage(0, 0, m_symbols.plain);
        if (activity.symbolOpacity() > 0) {
            painter.setOpacity(activity.symbolOpacity());
            painter.drawImage(0, 0, m_symbols.coloured);
        }
    }

private:
    struct Symbols
    {
        QImage plain;
        QImage coloured;
    };

    Symbols symbols(qreal ratio) const
    {
        Symbols result{blankPicture(ratio), blankPicture(ratio)};
        QPainter plain(&result.plain);
        SymbolImages::paint(plain, symbolRect(), m_symbolName, Palette::secondaryColor(palette()));
        QPainter coloured(&result.coloured);
        SymbolImages::paint(coloured, symbolRect(), m_symbolName, Palette::onboardingAccent());
        return result;
    }

    QString m_symbolName;
    std::function<PipelineStageActivity()> m_activity;
    TilePictures *m_pictures;
    Symbols m_symbols;
    int m_paintedStep = -1;
};

namespace {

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
        // Faint, yet standing out from the page wherever the backdrop's glows lie.
        SymbolImages::paint(
                painter,
                QRectF(rect()),
                QStringLiteral("chevron.right"),
                Palette::legible(Palette::withOpacity(Palette::secondaryColor(palette()), 0.44),
                                 OnboardingStyle::surfacesUnder(palette(), Qt::transparent),
                                 Palette::symbolContrast));
    }
};

} // namespace

OnboardingPipelineView::OnboardingPipelineView(bool reduceMotion, QWidget *parent)
    : QWidget(parent)
    , m_clock(new OnboardingAnimationClock(
              this, framesPerSecond, OnboardingAnimationClock::Start::atEveryShow, reduceMotion))
    , m_pictures(std::make_unique<TilePictures>())
{
    setObjectName(QStringLiteral("onboardingPipeline"));
    setAccessibleName(accessibilityLabel());
    // Only the tiles move, and a stage rests most of the time: each frame repaints the tiles
    // whose glow moved on, the titles under them stay still.
    m_clock->setRepaintsWidget(false);
    connect(m_clock,
            &OnboardingAnimationClock::ticked,
            this,
            &OnboardingPipelineView::repaintMovedTiles);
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
        auto *tile = new Tile(
                stage.symbolName, [this, index] { return activity(index); }, m_pictures.get());
        m_tiles.append(tile);
        columnLayout->addWidget(tile, 0, Qt::AlignHCenter);
        columnLayout->addWidget(centredLine(stage.title,
                                            OnboardingStyle::subheadlineFont(QFont::DemiBold),
                                            OnboardingStyle::Tone::primary));
        columnLayout->addWidget(centredLine(
                stage.detail, OnboardingStyle::captionFont(), OnboardingStyle::Tone::secondary));
        layout->addWidget(column, 0, Qt::AlignVCenter);
    }
}

OnboardingPipelineView::~OnboardingPipelineView() = default;

int OnboardingPipelineView::tilePicturesDrawn() const
{
    return m_pictures->drawn;
}

void OnboardingPipelineView::repaintMovedTiles()
{
    // One rectangle over the moving tiles, so that what lies under them is drawn as one piece.
    QRect moved;
    for (const Tile *tile : std::as_const(m_tiles)) {
        if (tile->hasMoved())
            moved |= QRect(tile->mapTo(this, QPoint(0, 0)), tile->size());
    }
    if (!moved.isEmpty())
        update(moved);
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
