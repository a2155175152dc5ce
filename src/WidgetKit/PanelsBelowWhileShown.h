#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// Floating panels that step below a window for as long as it is shown: they no longer stay above
// the other windows, and take their place above back when the window hides or this goes. Several
// may hold one panel at once (a modal alert over a window that a panel already steps below); the
// panel goes back above when the last lets it go. Made a child of the window.
class PanelsBelowWhileShown final : public QObject
{
public:
    PanelsBelowWhileShown(QWidget *window, const QList<QWidget *> &panels);
    ~PanelsBelowWhileShown() override;

    static QString name() { return QStringLiteral("quillstemPanelsBelowWhileShown"); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restore();

    QPointer<QWidget> m_window;
    QList<QPointer<QWidget>> m_panels;
};
