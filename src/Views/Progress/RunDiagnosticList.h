#pragma once

#include "Models/BuildDiagnostic.h"
#include "ViewModels/Progress/RunLogFilter.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QListView;
class QStackedWidget;
class RunDiagnosticListModel;

// The build log disclosure's list of one kind of diagnostic in a 150-point box: one row per
// diagnostic with its icon, its message wrapped as far as it needs and its location. A double
// click on a row opens the diagnostic, errors and warnings alike, with or without a file. Rows
// are drawn only as they scroll into view. An empty list says that nothing of its kind was
// reported.
class RunDiagnosticList : public QWidget
{
    Q_OBJECT

public:
    using OpenAction = std::function<void(const BuildDiagnostic &)>;

    explicit RunDiagnosticList(OpenAction openDiagnosticAction, QWidget *parent = nullptr);

    // Already filtered to `kind` (warnings or errors).
    void setDiagnostics(const QList<BuildDiagnostic> &diagnostics, RunLogFilter kind);

    // Parts, by object name: "diagnosticRows" (the list) and "diagnosticsEmpty".
    QListView *rows() const { return m_rows; }
    QLabel *emptyText() const { return m_empty; }
    RunDiagnosticListModel *model() const { return m_model; }
    bool isShowingEmptyText() const;

    static constexpr int boxHeight = 150;

private:
    OpenAction m_open;
    RunDiagnosticListModel *m_model;
    QStackedWidget *m_stack;
    QListView *m_rows;
    QLabel *m_empty;
};
