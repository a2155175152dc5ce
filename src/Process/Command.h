#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// One developer tool to start: started directly, never through a shell, with exactly this
// environment and nothing inherited beyond it.
struct Command
{
    QUrl executableURL;
    // Each passed as one argument exactly as written: no splitting, no expansion.
    QStringList arguments;
    // The child's whole environment.
    QMap<QString, QString> environment;
    // Absent: the application's own working folder.
    std::optional<QUrl> currentDirectoryURL;

    // The command as one line for the run log: elements holding white space or a quote are
    // wrapped in single quotes, anything else is shown as it is.
    QString displayString() const;
    // The executable's file name ("xcodebuild"), the name error texts use.
    QString executableName() const;

    bool operator==(const Command &) const = default;

    // The application's own environment as it is now. Only the query of the selected developer
    // directory runs with it unchanged.
    static QMap<QString, QString> applicationEnvironment();
    // What every Xcode-bound tool runs with: the application's own environment, read now, with
    // "DEVELOPER_DIR" naming the chosen installation (an inherited one is replaced).
    static QMap<QString, QString> xcodeToolEnvironment(const QString &developerDirectory);
};
