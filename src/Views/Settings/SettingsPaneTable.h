#pragma once

#include "Views/Settings/SettingsWindowModels.h"
#include "WidgetKit/SidebarSection.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

// The panes of the settings window, in sidebar order: each its sidebar entry and the builder of
// its content, made anew from the models each time the pane is selected. Adding a pane is one
// builder and its registration in standard() (SettingsPanes.cpp); tests start from standard()
// and replace only what they care about.
class SettingsPaneTable
{
public:
    using Builder = std::function<QWidget *(const SettingsWindowModels &models)>;

    // Every pane of the application (SettingsPanes.cpp).
    static SettingsPaneTable standard();

    // Adds the pane at the end of the section of that id, which comes after the existing
    // sections when it is new; a pane of the same id is replaced where it stands.
    void set(const QString &section, SidebarItem item, Builder builder);

    [[nodiscard]] QList<SidebarSection> sidebarSections() const;
    // The first pane's id; empty for an empty table.
    [[nodiscard]] QString firstPane() const;
    [[nodiscard]] bool contains(const QString &pane) const;
    // A new pane of that id; the first pane for an id no pane has, null for an empty table.
    [[nodiscard]] QWidget *build(const QString &pane, const SettingsWindowModels &models) const;

private:
    struct Entry
    {
        QString section;
        SidebarItem item;
        Builder builder;
    };

    const Entry *find(const QString &pane) const;

    QList<Entry> m_entries;
};
