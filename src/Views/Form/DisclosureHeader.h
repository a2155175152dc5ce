#pragma once

#include <QAbstractButton>

class DisclosureChevron;
class QHBoxLayout;

// The clickable header row of a collapsible section: a chevron, the caller's title and, at least
// 12 points after it, the caller's trailing part. The whole row takes the click; its parts only
// draw.
class DisclosureHeader : public QAbstractButton
{
    Q_OBJECT

public:
    struct Metrics
    {
        qreal chevronWidth = 7;
        qreal chevronGlyphSize = 10;
        int spacing = 10;
        int horizontalPadding = 14;
        int height = 44;
    };

    DisclosureHeader(const Metrics &metrics,
                     QWidget *title,
                     QWidget *trailing,
                     QWidget *parent = nullptr);

    DisclosureChevron *chevron() const { return m_chevron; }
    // Points the chevron; animated when the user toggled the header.
    void setExpanded(bool expanded, bool animated);

    static constexpr int minimumGap = 12;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DisclosureChevron *m_chevron;
    QHBoxLayout *m_layout;
};
