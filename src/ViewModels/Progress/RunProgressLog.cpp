/*
 * Wraps the run log store and the preferences behind guarded pointers. Reads go to whichever
 * source still exists and fall back when it is gone, and the constructor relays the sources'
 * change signals as this object's own.
 */
#include "ViewModels/Progress/RunProgressLog.h"

#include "Services/QuillstemPreferences.h"
#include "Services/RunLogStore.h"

RunProgressLog::RunProgressLog(RunLogStore *logStore,
                               QuillstemPreferences *preferences,
                               QObject *parent)
    : QObject(parent)
    , m_logStore(logStore)
    , m_preferences(preferences)
{
    // Connections are made only to the sources present at construction; a source passed as null is
    // never watched later.
    if (m_logStore) {
        connect(m_logStore, &RunLogStore::textChanged, this, &RunProgressLog::textChanged);
        connect(m_logStore,
                &RunLogStore::lineCountChanged,
                this,
                &RunProgressLog::lineCountChanged);
        connect(m_logStore,
                &RunLogStore::diagnosticsChanged,
                this,
                &RunProgressLog::diagnosticsChanged);
    }
    if (m_preferences) {
        connect(m_preferences,
                &QuillstemPreferences::showsBuildWarningsInRunProgressChanged,
                this,
                &RunProgressLog::showsBuildWarningsChanged);
    }
}

const QString &RunProgressLog::text() const
{
    // A static empty string lets the method return a reference even when there is no store.
    static const QString nothing;
    return m_logStore ? m_logStore->text() : nothing;
}

qint64 RunProgressLog::lineCount() const
{
    return m_logStore ? m_logStore->lineCount() : 0;
}

QList<BuildDiagnostic> RunProgressLog::diagnostics() const
{
    return m_logStore ? m_logStore->diagnostics() : QList<BuildDiagnostic>();
}

bool RunProgressLog::showsBuildWarnings() const
{
    return !m_preferences || m_preferences->showsBuildWarningsInRunProgress();
}
