#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>

// What a tool would answer on its own.
struct GeneratedAnswer
{
    QByteArray standardOutput;
    QByteArray standardError;
    int exitStatus = 0;
};

// The knobs tests use to provoke what real tools do, per query ("xcode-select -p",
// "xcodebuild -version", "xcodebuild -list", "xcodebuild -showdestinations", ...). They come
// from the root state's "answers" and from a container's side file, whose knobs win:
//
//   "standardOutput", "standardOutputFile", "standardError", "exitStatus"
//       Any of these replaces the generated answer as a whole (what is not given is empty, the
//       status 0). "standardOutputFile" plays a recorded output; relative paths are taken from
//       the folder of the file that names them.
//   "earlyOutput"          written at once, before any delay
//   "delayMilliseconds"    a slow answer
//   "interrupt"            "default", "ignore" (SIGINT does nothing) or "exit" (SIGINT ends the
//                          tool with "interruptExitStatus", 0 unless given)
//   "terminate"            "default" or "ignore" (SIGTERM does nothing: only SIGKILL ends it)
//   "signalLog"            a file that gets a line "INT" or "TERM" for each such signal received
//   "backgroundHolder"     leave a background process holding both output pipes open; it goes
//                          when nobody reads them any more, or after "backgroundHolderMilliseconds"
class Answer
{
public:
    Answer(const QString &query,
           const QJsonObject &rootState,
           const QString &rootFolder,
           const QJsonObject &sideFile = {},
           const QString &sideFolder = {});

    // Applies the knobs, writes the answer and returns the status to exit with. `generate` is
    // called only when no knob replaces the answer.
    int play(const std::function<GeneratedAnswer()> &generate) const;
    // For answers that write as they go (a build): the knobs that come before any output
    // (signals, background holder, early output, delay), and whether the answer is replaced.
    void prepare() const;
    bool replacesAnswer() const;

private:
    void merge(const QJsonObject &knobs, const QString &folder);

    QJsonObject m_knobs;
};
