#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

// A system symbol drawn in one colour in a square of a given side: a tone of the text around it,
// or a hue deepened or lightened until it stands out at 3:1 from the surface it is drawn on
// (KitStyle::surface). Both follow the palette as it changes. It carries no accessible text: the
// rows that show one read their own text instead.
class SymbolImageView : public QWidget
{
    Q_OBJECT

public:
    enum class Tone { primary, secondary };

    SymbolImageView(const QString &symbol,
                    const QColor &tint,
                    qreal side,
                    QWidget *parent = nullptr);
    SymbolImageView(const QString &symbol, Tone tone, qreal side, QWidget *parent = nullptr);

    [[nodiscard]] QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    // The colour as drawn now.
    [[nodiscard]] QColor color() const;
    void setTint(const QColor &tint);
    void setTone(Tone tone);
    // Drawn fainter, at this opacity, yet never fainter than stands out from its surface.
    void setFade(qreal opacity);
    [[nodiscard]] qreal side() const { return m_side; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    std::optional<QColor> m_tint;
    Tone m_tone = Tone::secondary;
    qreal m_fade = 1;
    qreal m_side;
};
