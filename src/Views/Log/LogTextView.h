#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QString>

#include <functional>

// A read-only, selectable view of a very long text that someone else holds and appends to: the
// build log, up to twenty million characters. It keeps only where each line starts, draws only
// the lines on screen and, of a long line, only the part in view; lines never wrap and scroll
// sideways. Telling it what was appended costs time in proportion to the new part; nothing is
// ever copied. Columns are measured in the monospaced font's advance.
class LogTextView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Gives the current text; it must stay valid until the next call.
    using TextSource = std::function<const QString &()>;

    explicit LogTextView(TextSource source, QWidget *parent = nullptr);

    // Drawn, unselectable, while the text is empty.
    void setEmptyText(const QString &text);
    // The text was replaced: every line is found again and the view goes back to the top.
    void reset();
    // The text grew at its end: only the new part is looked at.
    void textAppended();

    qsizetype lineCount() const;
    // The part of the text taken in so far.
    QString shownText() const { return text().left(m_indexedLength); }
    QString selectedText() const;
    void selectAll();

    static constexpr int padding = 16;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    const QString &text() const;
    void indexFrom(qsizetype offset);
    void updateScrollBars();
    qsizetype lineStart(qsizetype line) const { return m_lineStarts.at(line); }
    // Without its line feed.
    qsizetype lineLength(qsizetype line) const;
    // The text offset under a point of the viewport.
    qsizetype offsetAt(const QPoint &point) const;
    qreal advance() const;
    int lineHeight() const;

    TextSource m_source;
    QString m_emptyText;
    QList<qsizetype> m_lineStarts{0};
    qsizetype m_indexedLength = 0;
    qsizetype m_longestLine = 0;
    qsizetype m_selectionAnchor = 0;
    qsizetype m_selectionCursor = 0;
};
