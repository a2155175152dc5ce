#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QScrollArea;
class PaneHeader;

// The frame of every settings pane: a scrolling column of limited width, centred in the pane,
// opened by the pane's title block and followed by an optional footer that stays put under the
// scrolling content.
class PaneScaffold : public QWidget
{
    Q_OBJECT

public:
    PaneScaffold(const QString &title,
                 const QString &subtitle,
                 bool showsHeader,
                 qreal maximumContentWidth,
                 const QList<QWidget *> &content,
                 QWidget *footer = nullptr,
                 QWidget *parent = nullptr);

    // Parts, by object name: "settingsPaneScroll", "settingsPaneColumn", "settingsPaneHeader"
    // (absent when the header is not shown), and the caller's footer.
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scrollArea; }
    [[nodiscard]] QWidget *column() const { return m_column; }
    [[nodiscard]] PaneHeader *header() const { return m_header; }
    [[nodiscard]] QWidget *footer() const { return m_footer; }
    [[nodiscard]] QList<QWidget *> content() const { return m_content; }

private:
    QScrollArea *m_scrollArea;
    QWidget *m_column;
    PaneHeader *m_header = nullptr;
    QWidget *m_footer;
    QList<QWidget *> m_content;
};
