#pragma once

#include "Views/WindowControlling.h"

#include <memory>

class LogView;
class LogWindowModel;
class QWidget;

// The build log window over its model of the application's run log: made once, on first use, 800 by
// 520 points and centred on the active screen, beside a progress panel rather than under it, and
// kept for the life of the process. Closing it only hides it; showing
// it again brings back the same window where the user left it, in front and active. Escape closes
// it.
class LogWindowController final : public WindowControlling
{
public:
    explicit LogWindowController(std::unique_ptr<LogWindowModel> model);
    ~LogWindowController() override;

    void showWindow() override;

    QWidget *window() const { return m_window.get(); }
    LogView *view() const { return m_view; }
    LogWindowModel *model() const { return m_model.get(); }

    static constexpr int initialWidth = 800;
    static constexpr int initialHeight = 520;

private:
    void place();

    std::unique_ptr<LogWindowModel> m_model;
    std::unique_ptr<QWidget> m_window;
    LogView *m_view;
    bool m_placed = false;
};
