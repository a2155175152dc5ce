#pragma once

#include <QHashFunctions>
#include <QString>

// One entry of a defaults-backed menu: `id` is what is stored, `title` what the menu shows.
struct SelectionOption
{
    QString id;
    QString title;

    friend bool operator==(const SelectionOption &, const SelectionOption &) = default;
};

inline size_t qHash(const SelectionOption &option, size_t seed = 0)
{
    return qHashMulti(seed, option.id, option.title);
}
