#pragma once

#include <QVariantAnimation>
#include <QWidget>

// The chevron of a collapsible header: pointing right while collapsed and down while expanded,
// turning between the two when the user toggles the header.
class DisclosureChevron : public QWidget
{
    Q_OBJECT

public:
    // `width` is the frame the chevron sits in; `glyphSize` the size the symbol is drawn at.
    DisclosureChevron(qreal width, qreal glyphSize, QWidget *parent = nullptr);

    bool isExpanded() const { return m_isExpanded; }
    // Turns with the header's animation, or jumps there when not animated.
    void setExpanded(bool expanded, bool animated);
    // 90 while expanded, 0 while collapsed; in between while turning.
    qreal rotation() const { return m_rotation; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_glyphSize;
    bool m_isExpanded = false;
    qreal m_rotation = 0;
    QVariantAnimation m_turn;
};
