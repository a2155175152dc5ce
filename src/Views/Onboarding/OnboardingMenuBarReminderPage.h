#pragma once

#include <QWidget>

class QuillstemMenuBarPreview;

// The page shown when setup was skipped or the window was closed early: nothing was added, and
// the play icon in the menu bar is the way back.
class OnboardingMenuBarReminderPage : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingMenuBarReminderPage(bool reduceMotion, QWidget *parent = nullptr);

    QuillstemMenuBarPreview *preview() const { return m_preview; }

private:
    QuillstemMenuBarPreview *m_preview;
};
