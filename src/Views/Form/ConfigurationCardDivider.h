#pragma once

#include "SettingsUI/SettingsCardDivider.h"

// The line between two rows of a configuration card: inset 14 points at the leading edge, where
// the row titles start, and running to the trailing edge.
class ConfigurationCardDivider : public SettingsCardDivider
{
    Q_OBJECT

public:
    explicit ConfigurationCardDivider(QWidget *parent = nullptr)
        : SettingsCardDivider(inset, parent)
    { }

    static constexpr qreal inset = 14;
};
