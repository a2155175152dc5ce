#pragma once

#include <QString>
#include <QStringList>

// How the stand-in was called: the name decides which tool it answers as, the path where its
// system root is.
struct Invocation
{
    QString name; // "xcodebuild", "xcrun", "xcode-select", ...
    QString invokedPath; // absolute, symbolic links not resolved
    QStringList arguments; // without the program itself

    static Invocation fromMain(int argc, char *argv[]);
    // The command line as the tools echo it ("Command line invocation:").
    QString commandLine() const;
};

// Tool output: written straight to the file descriptors, unbuffered, so that a child that is
// stopped half-way has written what it said it wrote.
namespace Output {
void standardOutput(const QByteArray &bytes);
void standardError(const QByteArray &bytes);
// "<tool>: error: <message>" on standard error, then the status to exit with.
int error(const QString &tool, const QString &message, int status);
} // namespace Output
