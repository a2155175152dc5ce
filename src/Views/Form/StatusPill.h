#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

// A small capsule that names a state in a colour: a dot and a word or two, on a faint wash of the
// same colour with a thin border. It keeps its ideal size and never wraps. A screen reader reads
// the description when there is one, else the title. Without a valid tint it takes the secondary
// text colour of where it sits, in every appearance.
class StatusPill : public QWidget
{
    Q_OBJECT

public:
    StatusPill(const QString &title,
               const QColor &tint,
               const std::optional<QString> &accessibilityDescription = std::nullopt,
               QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QColor tint() const { return m_tint; }
    std::optional<QString> accessibilityDescription() const { return m_accessibilityDescription; }
    void set(const QString &title,
             const QColor &tint,
             const std::optional<QString> &accessibilityDescription = std::nullopt);

    static constexpr qreal dotSize = 6;
    static constexpr qreal spacing = 6;
    static constexpr qreal leadingPadding = 8;
    static constexpr qreal trailingPadding = 10;
    static constexpr qreal verticalPadding = 4;
    static constexpr qreal fillOpacity = 0.14;
    static constexpr qreal borderOpacity = 0.35;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QColor m_tint;
    std::optional<QString> m_accessibilityDescription;
};
