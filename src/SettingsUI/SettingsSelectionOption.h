#pragma once

#include <QHashFunctions>
#include <QString>

// One entry of a defaults-backed menu: `id` is what is stored, `title` what the menu shows.
struct SettingsSelectionOption
{
    QString id;
    QString title;

    friend bool operator==(const SettingsSelectionOption &, const SettingsSelectionOption &)
            = default;
};

inline size_t qHash(const SettingsSelectionOption &option, size_t seed = 0)
{
    return qHashMulti(seed, option.id, option.title);
}
