/*
 * Keeps the panes as an ordered list of entries, each holding its section id, sidebar item and
 * builder. set replaces an entry by item id or inserts it after the last pane of its section,
 * which keeps each section contiguous. sidebarSections groups neighbouring entries. build and
 * contains use find, a linear search by id.
 */
#include "SettingsPaneTable.h"

void SettingsPaneTable::set(const QString &section, SidebarItem item, Builder builder)
{
    for (Entry &entry : m_entries) {
        if (entry.item.id == item.id) {
            entry = Entry{section, std::move(item), std::move(builder)};
            return;
        }
    }
    // After the last pane of its section, so that a section's panes stay together.
    qsizetype position = m_entries.size();
    // Example: with [application:general, application:behavior, automation:agents], adding to
    // application finds index 1 last and inserts at 2, ahead of agents. A new section matches
    // nothing and goes at the end.
    for (qsizetype index = 0; index < m_entries.size(); ++index) {
        if (m_entries.at(index).section == section)
            position = index + 1;
    }
    m_entries.insert(position, Entry{section, std::move(item), std::move(builder)});
}

QList<SidebarSection> SettingsPaneTable::sidebarSections() const
{
    QList<SidebarSection> sections;
    for (const Entry &entry : m_entries) {
        // Because set keeps a section's panes together, grouping neighbouring entries yields
        // exactly one sidebar section per section id.
        if (sections.isEmpty() || sections.constLast().id != entry.section)
            sections.append(SidebarSection{entry.section, std::nullopt, {}});
        sections.last().items.append(entry.item);
    }
    return sections;
}

QString SettingsPaneTable::firstPane() const
{
    return m_entries.isEmpty() ? QString() : m_entries.constFirst().item.id;
}

bool SettingsPaneTable::contains(const QString &pane) const
{
    return find(pane) != nullptr;
}

QWidget *SettingsPaneTable::build(const QString &pane, const SettingsWindowModels &models) const
{
    const Entry *entry = find(pane);
    if (!entry && !m_entries.isEmpty())
        entry = &m_entries.constFirst();
    // An entry whose builder is an empty std::function builds nothing and returns null.
    if (!entry || !entry->builder)
        return nullptr;
    return entry->builder(models);
}

const SettingsPaneTable::Entry *SettingsPaneTable::find(const QString &pane) const
{
    for (const Entry &entry : m_entries) {
        if (entry.item.id == pane)
            return &entry;
    }
    return nullptr;
}
