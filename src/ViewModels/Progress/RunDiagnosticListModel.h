#pragma once

#include "Models/BuildDiagnostic.h"
#include "ViewModels/Progress/RunLogFilter.h"

#include <QAbstractListModel>
#include <QList>

// The rows of the build log's list of one kind of diagnostic, in the order they appeared in the
// log: the message, the location when there is one, and the kind. A new list replaces the rows
// only when it differs, so a redraw with the same diagnostics keeps the list where it was.
class RunDiagnosticListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        MessageRole = Qt::UserRole + 1,
        LocationRole, // the location text, or an invalid value without a file
        IsErrorRole,
    };

    explicit RunDiagnosticListModel(QObject *parent = nullptr);

    void setDiagnostics(const QList<BuildDiagnostic> &diagnostics, RunLogFilter kind);
    const QList<BuildDiagnostic> &diagnostics() const { return m_diagnostics; }
    RunLogFilter kind() const { return m_kind; }
    const BuildDiagnostic &diagnostic(int row) const { return m_diagnostics.at(row); }

    // "No errors were reported." or "No warnings were reported.", shown instead of an empty list.
    QString emptyText() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<BuildDiagnostic> m_diagnostics;
    RunLogFilter m_kind = RunLogFilter::errors;
};
