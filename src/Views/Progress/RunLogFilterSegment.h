#pragma once

#include "ViewModels/Progress/RunLogFilter.h"

#include <QAbstractButton>

// One segment of the build log's filter bar: its title in caption type, tinted and framed while
// it is the selected filter.
class RunLogFilterSegment : public QAbstractButton
{
    Q_OBJECT

public:
    explicit RunLogFilterSegment(RunLogFilter filter, QWidget *parent = nullptr);

    RunLogFilter filter() const { return m_filter; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // Accent for all, yellow for warnings, red for errors.
    QColor tint() const;
    // What the segment is drawn on: the open section, under its wash while selected.
    QColor section() const;
    QColor surface() const;
    // The title while selected: the tint, deepened as far as it must be to read on the chip.
    QColor selectedTitleColor() const;

    static constexpr int horizontalPadding = 9;
    static constexpr int verticalPadding = 3;
    static constexpr qreal cornerRadius = 6;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont titleFont() const;

    RunLogFilter m_filter;
    bool m_selected = false;
};
