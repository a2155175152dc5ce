#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

// A system symbol followed by a short text, both in one colour: the tone of the surrounding text
// unless a tint is given, which is deepened or lightened as far as it must be to read on the
// surface it is drawn on (KitStyle::surface). The text is shown exactly as given.
class SymbolLabel : public QWidget
{
    Q_OBJECT

public:
    SymbolLabel(const QString &symbolName,
                qreal symbolSize,
                const QString &text,
                const QFont &font,
                QWidget *parent = nullptr);

    QString symbolName() const { return m_symbolName; }
    QString text() const { return m_text; }
    void set(const QString &symbolName, const QString &text);
    // None draws in the secondary text colour.
    void setTint(std::optional<QColor> tint);
    // The colour as drawn now.
    QColor color() const;

    static constexpr int spacing = 4;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbolName;
    qreal m_symbolSize;
    QString m_text;
    std::optional<QColor> m_tint;
};
