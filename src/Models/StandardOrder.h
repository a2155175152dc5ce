#pragma once

#include <QStringView>

#include <algorithm>

// The order names are shown in: letter case ignored, runs of digits compared by their value
// ("iPhone 9" before "iPhone 16"). QCollator would do this, but it drops numeric mode under the
// C locale that CI and many shells run in, so the rule lives here.
namespace StandardOrder {

// <0, 0 or >0, like strcmp. Equal only when the texts are equal ignoring case and leading zeros.
int compare(QStringView lhs, QStringView rhs);

inline bool lessThan(QStringView lhs, QStringView rhs)
{
    return compare(lhs, rhs) < 0;
}

// Stable sort of a container by a text key taken from each element.
template<typename Container, typename KeyFunction>
void sortBy(Container &items, KeyFunction key)
{
    std::stable_sort(items.begin(), items.end(), [&](const auto &a, const auto &b) {
        return compare(key(a), key(b)) < 0;
    });
}

} // namespace StandardOrder
