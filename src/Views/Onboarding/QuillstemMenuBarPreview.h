#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class OnboardingAnimationClock;
class QLabel;

// A mock menu bar that shows where our play icon lives, with a callout under the icon naming the
// active configuration ("… is active here") or, without one, "Quillstem will wait here". Once
// shown, the play icon pulses between its plain and its highlighted look, 1.1 s each way; under
// reduced motion it simply shows highlighted. One element for assistive technologies.
class QuillstemMenuBarPreview : public QWidget
{
    Q_OBJECT

public:
    QuillstemMenuBarPreview(const std::optional<QString> &configurationName,
                            bool reduceMotion,
                            QWidget *parent = nullptr);

    std::optional<QString> configurationName() const { return m_configurationName; }
    // False until first shown.
    bool highlightsQuillstem() const { return m_highlightsQuillstem; }
    // 0 plain to 1 highlighted, now.
    qreal highlight() const;

    // Parts, by object name: "menuBarMock", "menuBarCallout"; over the bar, the play icon and
    // its frame, "menuBarPlayHighlight".
    QWidget *bar() const { return m_bar; }
    QLabel *callout() const { return m_callout; }

    static QString calloutText(const std::optional<QString> &configurationName);
    static QString accessibilityLabel(const std::optional<QString> &configurationName);

    static constexpr int previewWidth = 520;
    static constexpr int barHeight = 38;
    static constexpr int trailingPadding = 14;
    static constexpr int playFrameWidth = 30;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::optional<QString> m_configurationName;
    bool m_highlightsQuillstem = false;
    OnboardingAnimationClock *m_clock = nullptr;
    QWidget *m_bar;
    QLabel *m_callout;
};
