#pragma once

#include "support/StandinRoot.h"

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <expected>
#include <optional>

// The `quillstem` executable, started offscreen on a stand-in system root with a home folder of
// its own, as a person's examples find it: answering on its socket.
class RunningApplication
{
public:
    RunningApplication() = default;
    RunningApplication(const RunningApplication &) = delete;
    RunningApplication &operator=(const RunningApplication &) = delete;
    ~RunningApplication();

    // Starts it and waits until it answers a ping.
    [[nodiscard]] std::expected<void, QString> start();
    // Quits it with SIGTERM as a person would, and waits for its end.
    [[nodiscard]] std::expected<void, QString> quit();

    const StandinRoot &root() const { return m_root; }
    QString socketPath() const { return m_home.filePath(QStringLiteral("q.sock")); }
    // One request line and its answer, or nothing when none came.
    std::optional<QByteArray> send(const QByteArray &line) const;
    // Runs a bash script that reaches this application through the usual variables; what it
    // printed, or why it failed.
    [[nodiscard]] std::expected<QByteArray, QString> runShell(const QString &script,
                                                              const QString &workingDirectory
                                                              = {}) const;

    // A request of `command` with the keys every request needs beside `fields`, line feed
    // included.
    static QByteArray requestLine(const QString &command, const QJsonObject &fields = {});
    static QByteArray pingLine();
    // Which of the tools the examples need are not installed, as a sentence; empty when none.
    static QString missingTools(const QStringList &tools);

private:
    StandinRoot m_root;
    QTemporaryDir m_home;
    QProcess m_process;
};

// The error of a failed result for a test's message; QVERIFY2 builds its message even when the
// check passes, so it must not reach for the error of a success.
template<typename T>
QByteArray failureText(const std::expected<T, QString> &result)
{
    return result ? QByteArray() : result.error().toLocal8Bit();
}
