#pragma once

#include "Views/Progress/RunProgressColumn.h"

#include <QPointer>

class RunProgressLog;
class RunProgressHairline;
class RunProgressHeader;
class RunProgressTimeline;
class RunProgressViewModel;
class RunStageStrip;
class SymbolLabel;

// The content of the small panel that follows a run started through the socket: the "Command
// Line" label with the stages and the elapsed time, the destination, the headline and one detail
// line, and the thin progress bar. It offers no controls at all: the command's client learns the
// outcome through the protocol. 600 points wide; redrawn twice a second while on screen.
class CommandLineRunProgressView : public RunProgressColumn
{
    Q_OBJECT

public:
    CommandLineRunProgressView(RunProgressViewModel *model,
                               RunProgressLog *log,
                               QWidget *parent = nullptr);

    void refresh();

    // Parts, by object name: "commandLineLabel", "stageStrip", "runHeader", "runProgressBar".
    SymbolLabel *label() const { return m_label; }
    RunStageStrip *strip() const { return m_strip; }
    RunProgressHeader *header() const { return m_header; }
    RunProgressHairline *hairline() const { return m_hairline; }
    RunProgressTimeline *timeline() const { return m_timeline; }

private:
    void tick();

    RunProgressViewModel *m_model;
    SymbolLabel *m_label;
    RunStageStrip *m_strip;
    RunProgressHeader *m_header;
    RunProgressHairline *m_hairline;
    RunProgressTimeline *m_timeline;
};
