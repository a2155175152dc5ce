#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <chrono>
#include <expected>

#include <sys/types.h>

// Starts the Quillstem this tool belongs to when nothing answers on its socket: the executable
// at "Contents/MacOS/quillstem" beside the tool's "Contents/Helpers", in a session of its own,
// with the launch argument that tells it a command started it (so it opens no welcome window),
// then waits a bounded time for the socket to accept connections. When it ends before that, the
// wait ends at once and says how it ended, in the application's own words where it gave some.
// Those words, and whom it left the folder to, come from a report made for the tool: an unnamed
// file handed over as a descriptor of its own, one JSON object a line ({"said": sentence},
// {"holder": {"pid", "socket" or "unserved", "quitting"}}), apart from the libraries' noise on its
// standard error. A holder that quits, or ends, before its socket answers leaves the folder free:
// once it has gone, the tool starts one more copy within the same deadline.
class CliApplicationStarter
{
public:
    // The launch argument Quillstem recognises.
    static QString launchArgument() { return QStringLiteral("--quillstem-cli-launch"); }
    // The descriptor the application reports on, and the argument that names it.
    static constexpr int reportDescriptor = 3;
    static QString reportArgument()
    {
        return QStringLiteral("--quillstem-cli-report=%1").arg(reportDescriptor);
    }

    CliApplicationStarter(QString toolPath, QProcessEnvironment environment);

    // Contents/MacOS/quillstem of the bundle the tool is in.
    QString applicationPath() const;
    // Why it cannot start here (no display), or nothing when it can.
    std::optional<QString> refusal() const;
    // Starts it and waits until `socketPath` accepts connections, at most `limit`. An end with
    // status 0 is an instance that left the folder to another one: when that one serves this
    // socket the wait goes on, when it serves another one the start fails at once. Any other end
    // fails the start.
    [[nodiscard]] std::expected<void, QString> start(const QString &socketPath,
                                                     std::chrono::milliseconds limit) const;

    // The application's own sentences in what it reported, each on one line with its control
    // characters spelled out, joined by spaces and bounded.
    static QString sentencesIn(const QByteArray &reported);

private:
    // Starts it, reporting on `reports` when that is a descriptor; its process.
    std::expected<pid_t, QString> spawn(int reports) const;

    QString m_toolPath;
    QProcessEnvironment m_environment;
};
