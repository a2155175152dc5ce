#pragma once

#include <QAbstractButton>

// An on/off switch: a rounded track with a sliding knob. Its label is never drawn; it is the
// accessible name, so assistive technologies read the switch by its row's title.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ToggleSwitch(const QString &accessibleLabel, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    [[nodiscard]] bool hitButton(const QPoint &position) const override;
};
