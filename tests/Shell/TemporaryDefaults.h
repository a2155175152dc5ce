#pragma once

#include "Platform/UserDefaults.h"

#include <QTemporaryDir>

#include <memory>

// User defaults in a file of their own that disappears with the test.
struct TemporaryDefaults
{
    std::shared_ptr<QTemporaryDir> dir = std::make_shared<QTemporaryDir>();
    std::shared_ptr<UserDefaults> defaults
            = std::make_shared<UserDefaults>(dir->filePath(QStringLiteral("Quillstem.conf")));

    UserDefaults *get() const { return defaults.get(); }
    // A second object over the same file, as after a restart.
    std::unique_ptr<UserDefaults> reopened() const
    {
        return std::make_unique<UserDefaults>(dir->filePath(QStringLiteral("Quillstem.conf")));
    }
};
