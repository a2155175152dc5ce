#pragma once

#include <QWidget>

class AnimatedQuillstemIcon;

// The first page: our icon, what Quillstem is for, and three feature tiles.
class OnboardingWelcomePage : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingWelcomePage(bool reduceMotion, QWidget *parent = nullptr);

    AnimatedQuillstemIcon *icon() const { return m_icon; }

private:
    AnimatedQuillstemIcon *m_icon;
};
