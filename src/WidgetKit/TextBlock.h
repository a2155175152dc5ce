#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

class QTextLayout;

// A block of text shown exactly as given. It wraps at word boundaries, and inside a word too
// long for the line (paths, identifiers), so it is never cut at the side; with a line limit the
// last shown line ends in an ellipsis, and the whole text shows on hover and can be copied from
// the context menu, so nothing cut is out of reach. It can be made selectable, which a plain
// label cannot do together with breaking long words.
class TextBlock : public QWidget
{
    Q_OBJECT

public:
    enum class Tone { primary, secondary, tertiary };

    TextBlock(const QString &text,
              const QFont &font,
              Tone tone = Tone::primary,
              QWidget *parent = nullptr);
    ~TextBlock() override;

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &text);
    [[nodiscard]] Tone tone() const { return m_tone; }
    void setTone(Tone tone);
    // A hue instead of the tone's colour (an error, a warning), deepened or lightened as far as
    // it must be to read on the surface it is drawn on (KitStyle::surface).
    void setTint(std::optional<QColor> tint);
    // Replaces the tone's colour and any tint exactly (highlighted text on a selection).
    void setColorOverride(std::optional<QColor> color);
    // Drawn fainter, at this opacity, yet never fainter than reads on its surface.
    void setFade(qreal opacity);
    [[nodiscard]] QColor textColor() const;

    // 0 means as many lines as the text needs.
    [[nodiscard]] int maximumLineCount() const { return m_maximumLineCount; }
    void setMaximumLineCount(int lines);
    void setSelectable(bool selectable);
    [[nodiscard]] bool isSelectable() const { return m_selectable; }

    // Lines the text takes at a width, before and after the limit.
    [[nodiscard]] int naturalLineCount(int width) const;
    [[nodiscard]] int shownLineCount(int width) const;
    [[nodiscard]] int shownLineCount() const { return shownLineCount(width()); }
    [[nodiscard]] bool isTruncated() const;
    [[nodiscard]] QString selectedText() const;
    void selectAll();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Lines;
    [[nodiscard]] Lines layoutLines(int width) const;
    [[nodiscard]] int cursorAt(const QPoint &point) const;
    void textChanged();

    QString m_text;
    Tone m_tone;
    std::optional<QColor> m_tint;
    std::optional<QColor> m_colorOverride;
    qreal m_fade = 1;
    int m_maximumLineCount = 0;
    bool m_selectable = false;
    int m_selectionAnchor = 0;
    int m_selectionCursor = 0;
};
