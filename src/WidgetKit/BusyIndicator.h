#pragma once

#include <QTimer>
#include <QWidget>

// A small indeterminate progress spinner. It turns only while it is visible.
class BusyIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit BusyIndicator(QWidget *parent = nullptr);

    [[nodiscard]] bool isSpinning() const { return m_timer.isActive(); }
    [[nodiscard]] QSize sizeHint() const override;

    static constexpr int side = 16;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_timer;
    int m_step = 0;
};
