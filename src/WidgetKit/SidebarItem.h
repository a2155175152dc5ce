#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// One entry of the settings sidebar. `id` is what the selection holds when it is chosen; ids are
// unique within a split view.
struct SidebarItem
{
    QString id;
    QString title;
    std::optional<QString> subtitle;
    QString symbol;
    QList<QColor> colors;

    friend bool operator==(const SidebarItem &, const SidebarItem &) = default;
};
