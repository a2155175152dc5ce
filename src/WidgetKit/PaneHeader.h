#pragma once

#include <QString>
#include <QWidget>

class TextBlock;

// The title block at the top of a pane: a large bold title and an explanatory line under it.
class PaneHeader : public QWidget
{
    Q_OBJECT

public:
    PaneHeader(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    // Parts, by object name: "settingsTitle", "settingsSubtitle".
    [[nodiscard]] TextBlock *titleText() const { return m_title; }
    [[nodiscard]] TextBlock *subtitleText() const { return m_subtitle; }

    static constexpr int topPadding = 10;
    static constexpr int bottomPadding = 18;
    static constexpr int spacing = 6;

private:
    TextBlock *m_title;
    TextBlock *m_subtitle;
};
