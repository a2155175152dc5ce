#pragma once

#include "WidgetKit/CardDivider.h"

// The line between two rows of a configuration card: inset 14 points at the leading edge, where
// the row titles start, and running to the trailing edge.
class ConfigurationCardDivider : public CardDivider
{
    Q_OBJECT

public:
    explicit ConfigurationCardDivider(QWidget *parent = nullptr)
        : CardDivider(inset, parent)
    { }

    static constexpr qreal inset = 14;
};
