#pragma once

#include <QString>
#include <QWidget>

class BusyIndicator;
class TextBlock;

// The bar pinned under a pane: an optional busy spinner, a status of at most two lines and the
// caller's buttons at the trailing edge.
class StatusFooter : public QWidget
{
    Q_OBJECT

public:
    StatusFooter(const QString &status,
                 bool isBusy,
                 QWidget *actions = nullptr,
                 QWidget *parent = nullptr);

    [[nodiscard]] QString status() const;
    [[nodiscard]] bool isBusy() const;
    void setStatus(const QString &status);
    void setBusy(bool busy);

    // Parts, by object name: "settingsBusyIndicator" (hidden when not busy), "settingsStatus",
    // "settingsStatusBar" (the row under the divider) and the caller's actions.
    [[nodiscard]] BusyIndicator *busyIndicator() const { return m_busy; }
    [[nodiscard]] TextBlock *statusText() const { return m_status; }
    [[nodiscard]] QWidget *actions() const { return m_actions; }

    static constexpr int horizontalPadding = 20;
    static constexpr int minimumBarHeight = 50;
    static constexpr int spacing = 10;
    static constexpr int minimumActionGap = 12;
    static constexpr int maximumStatusLines = 2;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BusyIndicator *m_busy;
    TextBlock *m_status;
    QWidget *m_actions;
};
