#pragma once

#include <QDateTime>
#include <QList>
#include <QWidget>

class ElidedText;
class RunProgressViewModel;
class RunStageDot;

// The strip at the top of a progress panel: the caller's leading part, then at the trailing
// edge the three stages and the elapsed time. 38 points high, its 32-point row at the top.
class RunStageStrip : public QWidget
{
    Q_OBJECT

public:
    struct Metrics
    {
        int leadingPadding = 0;
        int trailingPadding = 0;
        // The least room between the leading part and the stages.
        int minimumGap = 0;
    };

    RunStageStrip(RunProgressViewModel *model,
                  QWidget *leading,
                  const Metrics &metrics,
                  QWidget *parent = nullptr);

    // Follows the model's stages; the elapsed time at `date`.
    void refresh(const QDateTime &date);

    // Parts, by object name: "stage.Prepare", "stage.Build", "stage.Launch", "elapsedTime".
    QList<RunStageDot *> dots() const { return m_dots; }
    ElidedText *elapsed() const { return m_elapsed; }

    static constexpr int spacing = 12;
    static constexpr int rowHeight = 32;
    static constexpr int stripHeight = 38;
    static QStringList stageTitles();

private:
    RunProgressViewModel *m_model;
    QList<RunStageDot *> m_dots;
    ElidedText *m_elapsed;
};
