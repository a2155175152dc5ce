#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Keeps a window that stays above the others (a floating panel) from covering a modal window of
// the application: a modal window shown while the panel is up (a confirmation, an open panel, an
// alert raised from another window), or already up when the panel comes, has the panel step below
// it for as long as it shows, so that all of it and its buttons can be reached. Every such window
// holds the panel, not only the topmost: an open panel's own warning closed leaves the panel below
// the open panel still up, and the panel takes its place above back when the last one goes. A
// modal window of the panel's own (transient for it, as an alert raised over it is) is left
// alone: the window manager keeps it above the panel, which keeps its place. Made a child of the
// panel; it watches the application only while the panel is shown.
class PanelBelowModalWindows final : public QObject
{
public:
    explicit PanelBelowModalWindows(QWidget *panel);
    ~PanelBelowModalWindows() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchApplication(bool watch);
    bool isPanelsOwn(const QWidget *window) const;
    // Our modal windows on screen that the panel must not cover, the outermost first.
    QList<QWidget *> modalWindowsUp() const;
    void stepBelow(QWidget *modal);

    QWidget *m_panel;
    bool m_watchesApplication = false;
    // The modal windows that were up when the panel came: the panel steps below them once the
    // window manager has it on screen, and a change of its layer before would be lost.
    QList<QPointer<QWidget>> m_modalsOver;
};
