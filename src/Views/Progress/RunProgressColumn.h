#pragma once

#include <QWidget>

class QVBoxLayout;

// What both progress views are: a column 600 points wide on the "runProgressBackground" colour,
// whose height follows its content, so the panel around it grows and shrinks with it (a wrapped
// failure line, the open build log).
class RunProgressColumn : public QWidget
{
    Q_OBJECT

public:
    static constexpr int columnWidth = 600;

protected:
    explicit RunProgressColumn(QWidget *parent = nullptr);

    QVBoxLayout *column() const { return m_column; }

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fitToContent();

    QVBoxLayout *m_column;
};
