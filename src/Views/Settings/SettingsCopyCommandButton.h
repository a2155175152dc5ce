#pragma once

#include <QAbstractButton>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

// The small borderless button beside "quillstem --help": it puts exactly that text on the
// clipboard and shows a green checkmark for a moment. Each press starts its own wait, and the
// first wait to end takes the checkmark away, even when a later press came meanwhile.
class SettingsCopyCommandButton : public QAbstractButton
{
    Q_OBJECT

public:
    using Sleep = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    // Without a sleep the event loop's timers measure the wait.
    explicit SettingsCopyCommandButton(Sleep sleep = {}, QWidget *parent = nullptr);

    [[nodiscard]] static QString command() { return QStringLiteral("quillstem --help"); }
    static constexpr std::chrono::milliseconds feedbackDuration{1600};

    [[nodiscard]] bool didCopyCommand() const { return m_didCopyCommand; }
    [[nodiscard]] QString symbol() const;

    [[nodiscard]] QSize sizeHint() const override { return {20, 18}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void copyCommand();
    void setDidCopyCommand(bool copied);
    QCoro::Task<> clearFeedbackLater();

    Sleep m_sleep;
    bool m_didCopyCommand = false;
};
