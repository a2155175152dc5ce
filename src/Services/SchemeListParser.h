#pragma once

#include "XcodeProjectError.h"

#include <QByteArrayView>
#include <QStringList>

#include <expected>

// A container's schemes and build configurations, each in the standard order.
struct SchemeList
{
    QStringList schemes;
    // "Debug" and "Release" when the listing names none (a workspace's never does).
    QStringList buildConfigurations;

    bool operator==(const SchemeList &) const = default;
};

// Reads what "xcodebuild -list -json" prints: {"project": {...}} or {"workspace": {...}}, the
// workspace's object winning when both are there.
[[nodiscard]] std::expected<SchemeList, XcodeProjectError> parseSchemeList(QByteArrayView json);
