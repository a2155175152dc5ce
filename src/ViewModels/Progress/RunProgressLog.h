#pragma once

#include "Models/BuildDiagnostic.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QuillstemPreferences;
class RunLogStore;

// The live run log as the progress panels show it: its text, line count and diagnostics, and
// whether build warnings are shown beside errors. The panels read the log and that preference
// only here.
//
// Either source may be null or go first: the log then reads empty and warnings are shown. Each
// signal follows the source's change of that value. Main thread only; needs no display.
class RunProgressLog : public QObject
{
    Q_OBJECT

public:
    RunProgressLog(RunLogStore *logStore,
                   QuillstemPreferences *preferences,
                   QObject *parent = nullptr);

    const QString &text() const;
    qint64 lineCount() const;
    QList<BuildDiagnostic> diagnostics() const;
    bool showsBuildWarnings() const;

Q_SIGNALS:
    void textChanged();
    void lineCountChanged();
    void diagnosticsChanged();
    void showsBuildWarningsChanged(bool shows);

private:
    QPointer<RunLogStore> m_logStore;
    QPointer<QuillstemPreferences> m_preferences;
};
