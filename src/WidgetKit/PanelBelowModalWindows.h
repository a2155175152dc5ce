#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Keeps a window that stays above the others (a floating panel) from covering a modal window of
// the application: a modal window shown while the panel is up (a confirmation, an open panel, an
// alert raised from another window), or already up when the panel comes, has the panel step below
// it for as long as it shows, so that all of it and its buttons can be reached. A modal window of
// the panel's own (transient for it, as an alert raised over it is) is left alone: the window
// manager keeps it above the panel, which keeps its place. Made a child of the panel; it watches
// the application only while the panel is shown.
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
    void stepBelow(QWidget *modal);

    QWidget *m_panel;
    bool m_watchesApplication = false;
    // A modal window that was up when the panel came: the panel steps below it once the window
    // manager has it on screen, and a change of its layer before would be lost.
    QPointer<QWidget> m_modalUnder;
};
