#pragma once

#include "Models/BuildDiagnostic.h"

#include <QColor>
#include <QList>
#include <QWidget>

class ElidedText;
class SymbolLabel;

// The build log header's summary: the line count, and before it the count of the most severe
// kind of the visible diagnostics in its colour ("2 errors" in red, "3 warnings" in yellow), or
// " · no warnings" after it while warnings are shown and none were found.
class RunLogSummaryView : public QWidget
{
    Q_OBJECT

public:
    explicit RunLogSummaryView(QWidget *parent = nullptr);

    // `visibleDiagnostics` are those the disclosure shows: errors only while warnings are hidden.
    void set(qint64 lineCount,
             const QList<BuildDiagnostic> &visibleDiagnostics,
             bool showsWarnings);

    // Parts, by object name: "logSummaryBadge" (hidden without diagnostics), "logSummaryLines".
    SymbolLabel *badge() const { return m_badge; }
    ElidedText *lines() const { return m_lines; }
    // Both parts as one reads them.
    QString summaryText() const;

    static constexpr int spacing = 8;

private:
    SymbolLabel *m_badge;
    ElidedText *m_lines;
};
