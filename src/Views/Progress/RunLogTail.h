#pragma once

#include <QString>
#include <QStringView>
#include <QWidget>

class RunTextField;

// The end of the live log in the build log disclosure: its last 200 lines in a 150-point box,
// selectable, scrolled to the newest line whenever the log changes (also after the user scrolled
// up). "Waiting for output…" while there is none.
class RunLogTail : public QWidget
{
    Q_OBJECT

public:
    explicit RunLogTail(QWidget *parent = nullptr);

    // The whole log; only its tail is kept.
    void setLogText(QStringView text);
    QString shownText() const;
    RunTextField *textView() const { return m_text; }
    // True while the view shows its newest line.
    bool isAtEnd() const;

    static constexpr int boxHeight = 150;

private:
    void scrollToEnd();

    RunTextField *m_text;
    QString m_tail;
    bool m_hasText = false;
};
