#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

// Keeps a window from acting on the keys of its first moments with the keyboard. A window that
// comes while the user types in another program (an alert raised by a global shortcut) may get
// the keyboard between two keys meant for that program: a Return or a Space would then answer
// it before it was seen. Until `duration` has passed since the window first had the keyboard,
// every key meant for it or a widget in it is dropped (keys that come before it has the keyboard
// too); clicks act at once. Made a child of the window.
class KeysIgnoredAtFirst final : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // A null clock reads the steady clock.
    KeysIgnoredAtFirst(QWidget *window, std::chrono::milliseconds duration, Clock clock = {});
    ~KeysIgnoredAtFirst() override;

    std::chrono::milliseconds duration() const { return m_duration; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isInWindow(QObject *object) const;

    QWidget *m_window;
    std::chrono::milliseconds m_duration;
    Clock m_clock;
    std::optional<std::chrono::steady_clock::time_point> m_keyboardSince;
};
