/*
 * Backs the build log's diagnostic list with a flat Qt list model. setDiagnostics replaces the
 * rows with a full model reset only when they change, and data() maps each row to its message,
 * location, kind and an accessible description.
 */
#include "RunDiagnosticListModel.h"

RunDiagnosticListModel::RunDiagnosticListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void RunDiagnosticListModel::setDiagnostics(const QList<BuildDiagnostic> &diagnostics,
                                            RunLogFilter kind)
{
    // Stored before the comparison, so emptyText follows the latest filter even when the rows
    // stay.
    m_kind = kind;
    // Equal diagnostics may carry other ids; the rows are told apart by their ids.
    const auto sameRows = [&] {
        if (diagnostics.size() != m_diagnostics.size())
            return false;
        for (qsizetype row = 0; row < diagnostics.size(); ++row) {
            // Compared row by row, so the same diagnostics in another order also count as a change
            // and reset the model.
            if (diagnostics.at(row).id != m_diagnostics.at(row).id
                || !(diagnostics.at(row) == m_diagnostics.at(row)))
                return false;
        }
        return true;
    };
    if (sameRows())
        return;
    beginResetModel();
    m_diagnostics = diagnostics;
    endResetModel();
}

QString RunDiagnosticListModel::emptyText() const
{
    return m_kind == RunLogFilter::errors ? QStringLiteral("No errors were reported.")
                                          : QStringLiteral("No warnings were reported.");
}

int RunDiagnosticListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_diagnostics.size());
}

QVariant RunDiagnosticListModel::data(const QModelIndex &index, int role) const
{
    // A row past the end returns an invalid value instead of reading out of range.
    if (!index.isValid() || index.row() >= m_diagnostics.size())
        return {};
    const BuildDiagnostic &diagnostic = m_diagnostics.at(index.row());
    const bool isError = diagnostic.kind == BuildDiagnostic::Kind::error;
    switch (role) {
    case Qt::DisplayRole:
    case MessageRole:
        return diagnostic.message;
    case LocationRole:
        // Without a location the role returns an invalid QVariant.
        if (const std::optional<QString> location = diagnostic.locationDescription())
            return *location;
        return {};
    case IsErrorRole:
        return isError;
    case Qt::AccessibleDescriptionRole:
        // A warning row reads "Opens this warning in Xcode".
        return QStringLiteral("Opens this ")
                + (isError ? QStringLiteral("error") : QStringLiteral("warning"))
                + QStringLiteral(" in Xcode");
    default:
        return {};
    }
}
