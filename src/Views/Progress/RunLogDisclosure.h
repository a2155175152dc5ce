#pragma once

#include "Models/BuildDiagnostic.h"
#include "ViewModels/Progress/RunLogFilter.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class DisclosureHeader;
class ElidedText;
class QPushButton;
class RunDiagnosticList;
class RunLogFilterSegment;
class RunLogSummaryView;
class RunLogTail;
class RunProgressLog;
class RunProgressViewModel;

// The "Build Log" section at the foot of the run progress panel. Collapsed, one header row names
// the log and sums up its size and its errors or warnings; expanded, it adds a filter bar (when
// anything was found), the tail of the live log or the list of one kind of diagnostic, a caption
// and "Copy" and "Show in Folder". Whether it is open and which filter is chosen live in the
// model, so they survive redraws and start afresh with every run.
//
// The log can grow by many pieces a second: what it shows of the log is brought up to date
// once per turn of the event loop, only while it is on screen, and the tail only while it is
// open.
class RunLogDisclosure : public QWidget
{
    Q_OBJECT

public:
    using RevealAction = std::function<void()>;
    using OpenAction = std::function<void(const BuildDiagnostic &)>;

    RunLogDisclosure(RunProgressViewModel *model,
                     RunProgressLog *log,
                     bool showsWarnings,
                     RevealAction revealLogAction,
                     OpenAction openDiagnosticAction,
                     QWidget *parent = nullptr);

    bool showsWarnings() const { return m_showsWarnings; }
    // Turning warnings off while the warnings filter is chosen goes back to all.
    void setShowsWarnings(bool shows);

    // Warnings count as all while they are hidden.
    RunLogFilter effectiveFilter() const;
    QList<RunLogFilter> filterSet() const;
    // Every diagnostic while warnings are shown, else only the errors.
    QList<BuildDiagnostic> visibleDiagnostics() const;
    QString caption() const;

    // Brings everything up to date now instead of on the next turn.
    void refresh();

    // Parts, by object name: "buildLogHeader", "buildLogSummary", "buildLogSection",
    // "logFilterBar" with "logFilter.all", "logFilter.warnings", "logFilter.errors",
    // "logTail", "diagnosticList", "buildLogCaption", "copyLogButton", "revealLogButton".
    DisclosureHeader *header() const { return m_header; }
    RunLogSummaryView *summary() const { return m_summary; }
    QWidget *section() const { return m_section; }
    QWidget *filterBar() const { return m_filterBar; }
    RunLogFilterSegment *segment(RunLogFilter filter) const;
    RunLogTail *tail() const { return m_tail; }
    RunDiagnosticList *diagnosticList() const { return m_list; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *revealButton() const { return m_reveal; }

    static constexpr int headerHeight = 36;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void scheduleRefresh();
    void refreshTail();

    RunProgressViewModel *m_model;
    QPointer<RunProgressLog> m_runLog;
    bool m_showsWarnings;
    RevealAction m_revealAction;
    DisclosureHeader *m_header;
    RunLogSummaryView *m_summary;
    QWidget *m_divider;
    QWidget *m_section;
    QWidget *m_filterBar;
    QList<RunLogFilterSegment *> m_segments;
    RunLogTail *m_tail;
    RunDiagnosticList *m_list;
    ElidedText *m_caption;
    QPushButton *m_copy;
    QPushButton *m_reveal;
    QTimer m_storeChanged;
    bool m_animateNextToggle = false;
};
