#pragma once

#include <QChar>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

class RunLogStore;

// The build log window's model: the whole text of the current or last run's log as the run log
// store holds it, whether there is anything to copy, and what changed of it since the view last
// took it in, so that a view redraws only the appended part of a growing log and starts over
// only when a new log replaced the old one.
//
// It does not coalesce: textChanged() follows every piece the store appends; a view that draws
// once per turn of the event loop collects them itself. Once the store is gone the log reads
// empty. Main thread only; needs no display.
class LogWindowModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    enum class Change {
        none,
        // The same log, longer: only the text past what was taken in is new.
        appended,
        // Another log, or the first look at one: everything is new.
        replaced,
    };

    // The store may go first.
    explicit LogWindowModel(RunLogStore *logStore, QObject *parent = nullptr);

    // Empty when there is no log.
    const QString &text() const;
    bool canCopy() const { return !text().isEmpty(); }

    // What changed since the previous call, which marks the current text as taken in; the first
    // call answers replaced. A log replaced without a new generation is told by its text: shorter,
    // or different at the last character taken in.
    Change takeChange();

    static QString placeholder() { return QStringLiteral("No build log is available."); }

Q_SIGNALS:
    // Every change of the store's text.
    void textChanged();

private:
    QPointer<RunLogStore> m_logStore;
    // What the view has taken in of the store's text: its log and how much of it.
    QUuid m_takenGeneration;
    qsizetype m_takenLength = -1;
    QChar m_takenLast;
};
