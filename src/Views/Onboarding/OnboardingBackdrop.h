#pragma once

#include <QWidget>

// What every page of the walkthrough sits on: the configuration editor's background with two
// soft accent glows, one towards the top-right corner and one towards the bottom-left, both
// reaching past the window's edges. Purely decorative.
class OnboardingBackdrop : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingBackdrop(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
