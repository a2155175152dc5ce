#pragma once

#include <QString>
#include <QWidget>

class ElidedText;

// One row of a card: a secondary title at the leading edge and the caller's control at the
// trailing edge, at least 12 points apart, in a fixed height of 42 points.
class ConfigurationCardRow : public QWidget
{
    Q_OBJECT

public:
    ConfigurationCardRow(const QString &title, QWidget *control, QWidget *parent = nullptr);

    // Parts, by object name: "configurationRowTitle" and the caller's control.
    ElidedText *titleText() const { return m_title; }
    QWidget *control() const { return m_control; }

    static constexpr int rowHeight = 42;
    static constexpr int horizontalPadding = 14;
    static constexpr int minimumGap = 12;

private:
    ElidedText *m_title;
    QWidget *m_control;
};
