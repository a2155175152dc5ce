/*
 * Tells a view how the run log store's text changed since it last looked. It compares the store's
 * generation with the one recorded at the previous takeChange, and the current text with the
 * length and last character recorded then.
 */
#include "ViewModels/Log/LogWindowModel.h"

#include "Services/RunLogStore.h"

LogWindowModel::LogWindowModel(RunLogStore *logStore, QObject *parent)
    : QObject(parent)
    , m_logStore(logStore)
{
    if (m_logStore)
        connect(m_logStore, &RunLogStore::textChanged, this, &LogWindowModel::textChanged);
}

const QString &LogWindowModel::text() const
{
    // Static, so the returned reference stays valid after the store is gone.
    static const QString nothing;
    return m_logStore ? m_logStore->text() : nothing;
}

LogWindowModel::Change LogWindowModel::takeChange()
{
    const QString &text = this->text();
    const QUuid generation = m_logStore ? m_logStore->generation() : QUuid();
    // Example: 5 characters taken ending in 'x'; the same generation, now 8 characters with 'x' at
    // index 4, is appended; 3 characters is replaced.
    const bool grown = generation == m_takenGeneration && m_takenLength >= 0
            && text.size() >= m_takenLength
            && (m_takenLength == 0 || text.at(m_takenLength - 1) == m_takenLast);
    Change change = Change::replaced;
    if (grown)
        change = text.size() > m_takenLength ? Change::appended : Change::none;
    m_takenGeneration = generation;
    m_takenLength = text.size();
    m_takenLast = text.isEmpty() ? QChar() : text.back();
    return change;
}
