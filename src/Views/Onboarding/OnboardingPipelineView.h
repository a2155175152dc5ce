#pragma once

#include "ViewModels/Onboarding/PipelineStageActivity.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class OnboardingAnimationClock;

// The workflow page's picture of one click: your code, Quillstem, Xcode and your app as a row of
// tiles joined by chevrons, with a soft highlight travelling from the first to the last, over and
// over, anew each time the page is shown. Under reduced motion the row is still. One element for
// assistive technologies.
class OnboardingPipelineView : public QWidget
{
    Q_OBJECT

public:
    struct Stage
    {
        QString symbolName;
        QString title;
        QString detail;
    };

    explicit OnboardingPipelineView(bool reduceMotion, QWidget *parent = nullptr);
    ~OnboardingPipelineView() override;

    static const QList<Stage> &stages();
    static QString accessibilityLabel();
    // What stage `index` shows now.
    PipelineStageActivity activity(int index) const;
    OnboardingAnimationClock *clock() const { return m_clock; }

    // How many tiles' pictures were drawn: each step of a stage's glow once per look, however
    // many frames and tiles show it.
    int tilePicturesDrawn() const;

    static constexpr int spacing = 10;
    static constexpr int columnWidth = 125;
    static constexpr qreal tileSide = 54;
    static constexpr int framesPerSecond = 30;

private:
    class Tile;
    struct TilePictures;

    // Repaints the tiles whose picture moved on since they were last drawn, and only those.
    void repaintMovedTiles();

    OnboardingAnimationClock *m_clock;
    std::unique_ptr<TilePictures> m_pictures;
    QList<Tile *> m_tiles;
};
