#pragma once

#include "SidebarItem.h"

#include <QList>
#include <QString>

#include <optional>

// A group of sidebar entries, with a header when it has a title.
struct SidebarSection
{
    QString id;
    std::optional<QString> title;
    QList<SidebarItem> items;

    friend bool operator==(const SidebarSection &, const SidebarSection &) = default;
};
