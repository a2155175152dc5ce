#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT, SIGTERM and SIGHUP into a signal on the main thread (self-pipe), so that a
// terminal's Ctrl-C, a session manager or the terminal Quillstem was started from closing ends
// Quillstem the same way its Quit command does. Once it is gone
// the signals are only noted (TerminationRequest): quitting, already under way, is not cut short.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void terminationRequested();

private:
    QSocketNotifier *m_notifier = nullptr;
};
