#include "RootState.h"

#include "StandinFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>
#include <QSaveFile>

std::optional<RootState> RootState::find(const QString &invokedPath)
{
    // The walk starts at the tool's folder: ROOT/usr/bin/xcrun checks ROOT/usr/bin, then ROOT/usr,
    // then ROOT, where var/xcode-standin/state.json is found.
    QDir folder = QFileInfo(invokedPath).absoluteDir();
    for (;;) {
        if (QFileInfo::exists(folder.filePath(stateFileName())))
            return RootState(folder.absolutePath());
        // cdUp fails at the file system root, which ends the walk without a root.
        if (!folder.cdUp())
            return std::nullopt;
    }
}

std::expected<std::pair<RootState, QJsonObject>, QString> RootState::load(
        const QString &invokedPath)
{
    const std::optional<RootState> root = find(invokedPath);
    if (!root)
        return std::unexpected(QStringLiteral("no stand-in system root above %1").arg(invokedPath));
    auto state = root->load();
    if (!state)
        return std::unexpected(state.error());
    return std::pair{*root, *state};
}

RootState::RootState(QString root)
    : m_root(QDir::cleanPath(std::move(root)))
{ }

QString RootState::statePath() const
{
    return QDir(m_root).filePath(stateFileName());
}

QString RootState::printedPath(const QString &systemPath) const
{
    // Links in the root's own path are resolved, so a root reached through a link prints its
    // target; a root that does not exist falls back to the path as stored.
    QString canonical = QFileInfo(m_root).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = m_root;
    // A root at "/" adds no prefix, so "/usr/bin" stays "/usr/bin" instead of becoming
    // "//usr/bin".
    if (canonical == QLatin1String("/"))
        return systemPath;
    return canonical + systemPath;
}

std::expected<QJsonObject, QString> RootState::load() const
{
    const auto data = OwnFiles::read(statePath(), StandinFiles::maximumSmallFileSize);
    if (!data)
        return std::unexpected(QStringLiteral("cannot read %1").arg(data.error().description()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    // Text that does not parse ends here, and so does valid JSON whose top level is an array.
    if (!document.isObject())
        return std::unexpected(QStringLiteral("%1 is not a JSON object: %2")
                                       .arg(statePath(), error.errorString()));
    return document.object();
}

std::expected<void, QString> RootState::save(const QJsonObject &state) const
{
    QDir().mkpath(QFileInfo(statePath()).absolutePath());
    QSaveFile file(statePath());
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(
                QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));
    file.write(QJsonDocument(state).toJson(QJsonDocument::Indented));
    if (!file.commit())
        return std::unexpected(
                QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));
    return {};
}

std::expected<void, QString> RootState::update(
        const std::function<void(QJsonObject &state)> &change) const
{
    // The lock is held from load to save, because two unlocked updates could each write a state
    // that lacks the other's change.
    QLockFile lock(statePath() + QStringLiteral(".lock"));
    if (!lock.lock())
        return std::unexpected(QStringLiteral("cannot lock %1").arg(statePath()));
    auto state = load();
    if (!state)
        return std::unexpected(state.error());
    change(*state);
    return save(*state);
}
