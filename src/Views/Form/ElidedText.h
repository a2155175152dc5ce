#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

// One line of text shown exactly as given (never read as markup), cut with an ellipsis where the
// caller says when it does not fit. Line breaks in the text are shown as blanks.
class ElidedText : public QWidget
{
    Q_OBJECT

public:
    enum class Tone { primary, secondary, tertiary };

    ElidedText(const QString &text,
               const QFont &font,
               Tone tone,
               Qt::TextElideMode elideMode,
               QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setTone(Tone tone);
    // A hue instead of the tone's colour, deepened or lightened as far as it must be to read on
    // the surface it is drawn on (KitStyle::surface).
    void setTint(std::optional<QColor> tint);
    // Replaces the tone's colour and any tint exactly.
    void setColorOverride(std::optional<QColor> color);
    QColor textColor() const;
    // The text as drawn at the current width.
    QString shownText() const;
    bool isElided() const { return shownText() != oneLine(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString oneLine() const;

    QString m_text;
    Tone m_tone;
    Qt::TextElideMode m_elideMode;
    std::optional<QColor> m_tint;
    std::optional<QColor> m_colorOverride;
};
