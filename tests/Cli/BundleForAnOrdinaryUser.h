#pragma once

#include "ToolRun.h"
#include "support/ProgramStart.h"
#include "support/StandinRoot.h"
#include "support/UnprivilegedFileAccess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

// A build with the sanitizers names the folder their reports go to and the leaks they let pass.
#ifndef QUILLSTEM_SANITIZER_REPORTS
#    define QUILLSTEM_SANITIZER_REPORTS ""
#    define QUILLSTEM_LEAK_SUPPRESSIONS ""
#endif

// The built tool and the application beside it, for runs of the tool as an ordinary user. Run as
// root, the tests drop to "nobody" so that file modes bind the tool and what it starts; but the
// build may lie below a folder only its owner enters (a clone in root's home, or in a folder of
// `mktemp -d`), where nobody cannot reach it. So the whole bundle is copied into a temporary
// folder of its own, which anyone may enter and only root change, as an installed application
// is; and with it the stand-in toolchain that the application runs, at which the root's tools are
// pointed again. Run as an ordinary user, the build's own bundle serves: whoever built it reaches
// it.
class BundleForAnOrdinaryUser
{
public:
    // `root`, when given, runs its tools from the copy.
    explicit BundleForAnOrdinaryUser(const StandinRoot *root = nullptr)
        : m_tool(ToolRun::toolPath())
        , m_application(QStringLiteral(QUILLSTEM_APP_PATH))
    {
        if (::geteuid() == 0)
            m_error = layOut(root);
    }

    ~BundleForAnOrdinaryUser()
    {
        if (!s_sanitized || !m_copied)
            return;
        // Where the run's check looks for them.
        const QDir reports(m_folder.filePath(QStringLiteral("reports")));
        for (const QString &report : reports.entryList({QStringLiteral("report.*")}, QDir::Files))
            QFile::rename(reports.filePath(report),
                          QStringLiteral(QUILLSTEM_SANITIZER_REPORTS "/") + report);
    }

    BundleForAnOrdinaryUser(const BundleForAnOrdinaryUser &) = delete;
    BundleForAnOrdinaryUser &operator=(const BundleForAnOrdinaryUser &) = delete;

    // Why the copy could not be made (a failure of the test), empty when it was.
    QString error() const { return m_error; }
    // Why an ordinary user cannot run it here (a row then cannot run), empty when it can.
    QString unreachable() const { return m_unreachable; }

    QString toolPath() const { return m_tool; }
    QString applicationPath() const { return m_application; }

    // The environment of a run of the copy. Its temporary files (the report the application
    // gives the tool, Qt's runtime folder where XDG_RUNTIME_DIR is not that user's) go into a
    // folder of the copy's that the user owns: the test's TMPDIR may be closed to it, and what
    // they leave there goes with the copy. Under the sanitizers, its processes report into a
    // folder of the copy's, since that user may not write the build's, and read the leaks that
    // are no fault of ours from the copy: a process that cannot open either dies instead.
    QProcessEnvironment environment(QProcessEnvironment environment) const
    {
        if (!m_copied)
            return environment;
        environment.insert(QStringLiteral("TMPDIR"), m_folder.filePath(QStringLiteral("tmp")));
        if (!s_sanitized)
            return environment;
        // After the options already given, which they override.
        const auto add = [&environment](const QString &variable, const QString &options) {
            const QString given = environment.value(variable);
            environment.insert(variable, given.isEmpty() ? options : given + u':' + options);
        };
        const QString log
                = QStringLiteral("log_path=") + m_folder.filePath(QStringLiteral("reports/report"));
        add(QStringLiteral("ASAN_OPTIONS"), log);
        add(QStringLiteral("UBSAN_OPTIONS"), log);
        add(QStringLiteral("LSAN_OPTIONS"),
            QStringLiteral("suppressions=") + m_folder.filePath(QStringLiteral("leaks.supp")));
        return environment;
    }

private:
    static constexpr bool s_sanitized = sizeof(QUILLSTEM_SANITIZER_REPORTS) > 1;
    static constexpr QFileDevice::Permissions s_folderPermissions = QFileDevice::ReadOwner
            | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

    QString layOut(const StandinRoot *root)
    {
        // A copy takes its modes from the build's: one that cannot run would fail as the copy.
        for (const QString &program : {m_tool, m_application}) {
            if (const QString why = ProgramStart::whyNotRunnable(program); !why.isEmpty())
                return QStringLiteral("cannot be run: ") + why;
        }
        if (!m_folder.isValid())
            return QStringLiteral("no temporary folder: ") + m_folder.errorString();
        const QString built
                = QDir::cleanPath(QFileInfo(m_application).path() + QStringLiteral("/../.."));
        const QString tool = QFileInfo(m_tool).absoluteFilePath();
        if (!tool.startsWith(built + u'/'))
            return QStringLiteral("the tool %1 is not in the bundle %2").arg(tool, built);
        const QString bundle = m_folder.filePath(QFileInfo(built).fileName());
        const QString standin = m_folder.filePath(QFileInfo(StandinRoot::standinPath()).fileName());
        if (QString failed = copyTree(built, bundle); !failed.isEmpty())
            return failed;
        if (QString failed = copyFile(StandinRoot::standinPath(), standin); !failed.isEmpty())
            return failed;
        const QString temporary = m_folder.filePath(QStringLiteral("tmp"));
        if (!QDir().mkpath(temporary) || !UnprivilegedFileAccess::handOver(temporary))
            return QStringLiteral("cannot make %1 for that user").arg(temporary);
        if (s_sanitized) {
            if (QString failed = copyFile(QStringLiteral(QUILLSTEM_LEAK_SUPPRESSIONS),
                                          m_folder.filePath(QStringLiteral("leaks.supp")));
                !failed.isEmpty())
                return failed;
            const QString reports = m_folder.filePath(QStringLiteral("reports"));
            if (!QDir().mkpath(reports) || !UnprivilegedFileAccess::handOver(reports))
                return QStringLiteral("cannot make %1 for that user").arg(reports);
        }
        if (!QFile::setPermissions(m_folder.path(), s_folderPermissions))
            return QStringLiteral("cannot open %1 to others").arg(m_folder.path());
        m_tool = bundle + tool.mid(built.size());
        m_application = bundle + QFileInfo(m_application).absoluteFilePath().mid(built.size());
        // Laid out again on a root that exists, its tools are links to the stand-in that did it.
        if (root) {
            if (QString failed = run(standin, {QStringLiteral("make-root"), root->path()});
                !failed.isEmpty())
                return failed;
        }
        m_copied = true;
        m_unreachable = whyUnreachable({m_tool, m_application, standin});
        return {};
    }

    // A copy anyone may read, and run when its owner may.
    static QString copyFile(const QString &from, const QString &to)
    {
        if (!QFile::copy(from, to))
            return QStringLiteral("cannot copy %1 to %2").arg(from, to);
        QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        if (QFile::permissions(from) & QFileDevice::ExeOwner)
            permissions |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        if (!QFile::setPermissions(to, permissions))
            return QStringLiteral("cannot open %1 to others").arg(to);
        return {};
    }

    static QString copyTree(const QString &from, const QString &to)
    {
        if (!QDir().mkpath(to) || !QFile::setPermissions(to, s_folderPermissions))
            return QStringLiteral("cannot make %1").arg(to);
        QDirIterator items(from,
                           QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
        while (items.hasNext()) {
            const QFileInfo item(items.next());
            const QString target = to + item.filePath().mid(from.size());
            if (item.isDir()) {
                if (!QDir().mkpath(target) || !QFile::setPermissions(target, s_folderPermissions))
                    return QStringLiteral("cannot make %1").arg(target);
            } else if (QString failed = copyFile(item.filePath(), target); !failed.isEmpty()) {
                return failed;
            }
        }
        return {};
    }

    static QString run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start();
        if (!process.waitForFinished(QuillstemTest::hangBoundMs(30000))
            || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return QStringLiteral("%1 %2 failed: %3 %4")
                    .arg(program,
                         arguments.join(u' '),
                         process.errorString(),
                         QString::fromUtf8(process.readAll()));
        return {};
    }

    // Why "nobody" cannot open each file: a temporary folder below one that only its owner
    // enters (TMPDIR there) leaves the copy as far from that user as the build.
    static QString whyUnreachable(const QStringList &paths)
    {
        const UnprivilegedFileAccess asNobody;
        if (!asNobody.isActive())
            return asNobody.error();
        for (const QString &path : paths) {
            const int opened = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            if (opened < 0)
                return QStringLiteral("an ordinary user cannot reach %1: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            ::close(opened);
        }
        return {};
    }

    QTemporaryDir m_folder;
    QString m_tool;
    QString m_application;
    QString m_error;
    QString m_unreachable;
    bool m_copied = false;
};
