#pragma once

#include <QJsonObject>
#include <QString>

#include <expected>
#include <functional>
#include <optional>
#include <utility>

// The system root the stand-in serves and the one JSON file that holds its simulated world: the
// selected developer directory, this Mac, the simulator runtimes, device types and simulators,
// the connected devices, and the root-wide answer knobs. Each tool family reads the section it
// answers from ("simulators", "devices", ...) and leaves the others alone.
class RootState
{
public:
    // Relative to the root.
    static QString stateFileName() { return QStringLiteral("var/xcode-standin/state.json"); }

    // The nearest folder above `invokedPath` that holds a state file.
    static std::optional<RootState> find(const QString &invokedPath);
    explicit RootState(QString root);
    // The root above the tool that was called, and its state: what every tool starts with.
    static std::expected<std::pair<RootState, QJsonObject>, QString> load(
            const QString &invokedPath);

    QString root() const { return m_root; }
    QString statePath() const;
    // A path the tools print: under the root with its links resolved, as the real tools print
    // the resolved paths they were configured with.
    QString printedPath(const QString &systemPath) const;

    std::expected<QJsonObject, QString> load() const;
    // Read, change and write back under a lock, for tools that change the world (simctl create).
    std::expected<void, QString> update(
            const std::function<void(QJsonObject &state)> &change) const;
    std::expected<void, QString> save(const QJsonObject &state) const;

private:
    QString m_root;
};
