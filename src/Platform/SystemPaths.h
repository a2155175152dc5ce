#pragma once

#include <QString>

// Absolute system paths ("/Applications", "/usr/bin/xcrun", "/usr/local/bin/quillstem", ...) are
// looked up under one root, "/" by default. The environment variable QUILLSTEM_SYSTEM_ROOT moves
// it, so that tests and the Linux demo can lay out a whole system of their own. Texts shown to
// users keep Quillstem's own path as written; only file-system access goes through here.
class SystemPaths
{
public:
    // The root from QUILLSTEM_SYSTEM_ROOT, else "/".
    static SystemPaths fromEnvironment();
    explicit SystemPaths(QString root = QStringLiteral("/"));

    QString root() const { return m_root; }
    // "/usr/bin/xcrun" -> "<root>/usr/bin/xcrun"; the path must be absolute.
    QString path(const QString &absoluteSystemPath) const;
    // The inverse, for paths that were found under the root: "<root>/Applications/X.app" ->
    // "/Applications/X.app". A path outside the root comes back unchanged.
    QString systemPath(const QString &pathUnderRoot) const;
    bool isDefaultRoot() const { return m_root == QLatin1String("/"); }

    bool operator==(const SystemPaths &) const = default;

private:
    QString m_root;
};
