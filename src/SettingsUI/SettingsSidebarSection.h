#pragma once

#include "SettingsSidebarItem.h"

#include <QList>
#include <QString>

#include <optional>

// A group of sidebar entries, with a header when it has a title.
struct SettingsSidebarSection
{
    QString id;
    std::optional<QString> title;
    QList<SettingsSidebarItem> items;

    friend bool operator==(const SettingsSidebarSection &, const SettingsSidebarSection &)
            = default;
};
