/*
 * Converts settings panes to and from the strings a selection stores, and lists the panes in
 * sidebar order.
 */
#include "SettingsTab.h"

QString SettingsTabs::rawValue(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        return QStringLiteral("general");
    case SettingsTab::behavior:
        return QStringLiteral("behavior");
    case SettingsTab::agents:
        return QStringLiteral("agents");
    case SettingsTab::about:
        return QStringLiteral("about");
    }
    // Reached only for a value outside the enumeration; it falls back to the first pane's string.
    return QStringLiteral("general");
}

std::optional<SettingsTab> SettingsTabs::fromRawValue(const QString &rawValue)
{
    // A linear search through all(). QString equality is case-sensitive, so "Behavior" or an
    // unknown word gives nullopt.
    for (SettingsTab tab : all()) {
        if (SettingsTabs::rawValue(tab) == rawValue)
            return tab;
    }
    return std::nullopt;
}

const QList<SettingsTab> &SettingsTabs::all()
{
    // Built once on first call; the returned reference stays valid for the program's life.
    static const QList<SettingsTab> tabs{
            SettingsTab::general, SettingsTab::behavior, SettingsTab::agents, SettingsTab::about};
    return tabs;
}
