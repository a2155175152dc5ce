#include "StandinRoot.h"

#include "support/RunningProcesses.h"
#include "support/TestBounds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>

#include <algorithm>

namespace {

// Runs the stand-in itself; the text is empty on success.
QString runStandin(const QStringList &arguments)
{
    QProcess process;
    process.setProgram(StandinRoot::standinPath());
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    // Thirty seconds scaled by the build, e.g. 90000 ms when the bound scale is 3.
    if (!process.waitForFinished(QuillstemTest::hangBoundMs(30000)))
        return QStringLiteral("xcode-standin %1 did not finish: %2")
                .arg(arguments.join(' '), process.errorString());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("xcode-standin %1 failed: %2")
                .arg(arguments.join(' '), QString::fromUtf8(process.readAll()));
    return {};
}

QJsonObject readObject(const QString &path)
{
    QFile file(path);
    // A missing, unreadable or invalid file yields an empty object, so callers start from scratch.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool writeObject(const QString &path, const QJsonObject &object)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Truncating rewrites the whole file; success means at least one byte was written.
    return file.write(QJsonDocument(object).toJson()) > 0;
}

bool setAnswerIn(const QString &path, const QString &query, const QJsonObject &knobs)
{
    // Keeps every other key of the file; a query that is already present has its knobs replaced,
    // not merged.
    QJsonObject object = readObject(path);
    QJsonObject answers = object.value(QLatin1String("answers")).toObject();
    answers.insert(query, knobs);
    object.insert(QStringLiteral("answers"), answers);
    return writeObject(path, object);
}

} // namespace

QString StandinRoot::standinPath()
{
    return QStringLiteral(QUILLSTEM_STANDIN_PATH);
}

StandinRoot::StandinRoot()
{
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no temporary folder: %1").arg(m_folder.errorString());
        return;
    }
    // Canonical, so paths match the ones the tools print; m_error stays empty only if make-root
    // succeeds.
    m_path = QFileInfo(m_folder.path()).canonicalFilePath() + QStringLiteral("/root");
    m_error = runStandin({QStringLiteral("make-root"), m_path});
}

QJsonObject StandinRoot::state() const
{
    return readObject(statePath());
}

bool StandinRoot::writeState(const QJsonObject &state) const
{
    return writeObject(statePath(), state);
}

bool StandinRoot::setAnswer(const QString &query, const QJsonObject &knobs) const
{
    return setAnswerIn(statePath(), query, knobs);
}

bool StandinRoot::setContainerAnswer(const QString &containerPath,
                                     const QString &query,
                                     const QJsonObject &knobs) const
{
    return setAnswerIn(containerPath + QStringLiteral("/xcode-standin.json"), query, knobs);
}

bool StandinRoot::setSampleSection(const QString &section, const QJsonObject &value) const
{
    const QString path = sampleProjectPath() + QStringLiteral("/xcode-standin.json");
    QJsonObject side = readObject(path);
    side.insert(section, value);
    return writeObject(path, side);
}

bool StandinRoot::selectDeveloperDirectory(const QString &systemPath) const
{
    QJsonObject object = state();
    object.insert(QStringLiteral("selectedDeveloperDirectory"), systemPath);
    return writeState(object);
}

bool StandinRoot::makeXcode(const QString &appPath,
                            const QString &version,
                            const QString &build) const
{
    return runStandin({QStringLiteral("make-xcode"), appPath, version, build}).isEmpty();
}

bool StandinRoot::wrapTool(const QString &toolPath, const QString &prelude) const
{
    // The tool must already exist: if removal fails, nothing is written and false is returned.
    if (!QFile::remove(toolPath))
        return false;
    QFile script(toolPath);
    if (!script.open(QIODevice::WriteOnly))
        return false;
    // The stand-in answers as the tool its first argument names, from the root that path is in.
    const QString text = QStringLiteral("#!/bin/bash\n%1\n(exec -a \"$0\" '%2' \"$@\")\n")
                                 .arg(prelude, standinPath());
    // Success needs the whole script written and the permissions set to read, write and execute
    // for the owner only.
    return script.write(text.toUtf8()) == text.toUtf8().size()
            && script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                     | QFileDevice::ExeOwner);
}

bool StandinRoot::startHelpersWithBuilds(const QString &step) const
{
    // The test " $* " == *" build "* matches only when some argument is exactly build, so queries
    // such as -list skip the helpers; an empty step becomes bash's no-op ":".
    return wrapTool(xcodebuildPath(),
                    QStringLiteral("if [[ \" $* \" == *\" build \"* ]]; then\n"
                                   "  ( trap '' INT TERM; exec sleep 300 ) &\n"
                                   "  sleep 301 &\n"
                                   "  sh -c 'sleep 302; :' &\n"
                                   "  %1\n"
                                   "fi")
                            .arg(step.isEmpty() ? QStringLiteral(":") : step));
}

bool StandinRoot::buildIn(const QList<qint64> &pids)
{
    // Run by its own path, not through a link named after a tool.
    return std::ranges::any_of(pids, [](qint64 pid) {
        const auto entry = RunningProcesses::entry(pid);
        return entry && entry->isRunning && entry->name == QStringLiteral("xcode-standin");
    });
}

int StandinRoot::buildHelpersIn(const QList<qint64> &pids)
{
    // Counts every running process named sleep among the pids, not only the three helpers.
    return int(std::ranges::count_if(pids, [](qint64 pid) {
        const auto entry = RunningProcesses::entry(pid);
        return entry && entry->isRunning && entry->name == QStringLiteral("sleep");
    }));
}
