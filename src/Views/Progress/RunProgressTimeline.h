#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QWidget;

// Redraws a progress view's time-dependent parts twice a second, only while the view is on
// screen: a hidden panel costs nothing.
class RunProgressTimeline : public QObject
{
    Q_OBJECT

public:
    static constexpr int periodMilliseconds = 500;

    RunProgressTimeline(QWidget *view, std::function<void()> tick);

    bool isRunning() const { return m_timer.isActive(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_view;
    std::function<void()> m_tick;
    QTimer m_timer;
};
