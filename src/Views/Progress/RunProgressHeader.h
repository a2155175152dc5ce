#pragma once

#include <QPointer>
#include <QWidget>

class ConfigurationIconTile;
class ElidedText;
class RunProgressLog;
class RunProgressStatusGlyph;
class RunProgressViewModel;
class TextBlock;

// The header of a progress panel: the destination's tile, the status glyph with the headline,
// one detail line under it, and the caller's buttons at the trailing edge. The detail line is
// the secondary line of a running app, the failure line of a failed run (up to five lines, cut
// at the end) or the configuration summary, one line cut in the middle.
class RunProgressHeader : public QWidget
{
    Q_OBJECT

public:
    RunProgressHeader(RunProgressViewModel *model,
                      RunProgressLog *log,
                      QWidget *trailing,
                      QWidget *parent = nullptr);

    void refresh();

    // The detail as it reads now, whichever line shows it.
    QString detailText() const;
    bool isDetailWrapping() const;

    // Parts, by object name: "destinationTile", "statusGlyph", "runTitle", "runDetail" (one
    // line) and "runFailureDetail" (the wrapping failure line).
    ConfigurationIconTile *tile() const { return m_tile; }
    RunProgressStatusGlyph *glyph() const { return m_glyph; }
    ElidedText *title() const { return m_title; }

    static constexpr int spacing = 11;
    static constexpr int tileSize = 32;
    static constexpr int failureLineLimit = 5;

private:
    RunProgressViewModel *m_model;
    QPointer<RunProgressLog> m_log;
    ConfigurationIconTile *m_tile;
    RunProgressStatusGlyph *m_glyph;
    ElidedText *m_title;
    ElidedText *m_detail;
    TextBlock *m_failureDetail;
};
