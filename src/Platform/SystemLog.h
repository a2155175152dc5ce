#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

// The system log: the two conditions the application reports outside its run log. Lines go to
// standard error, where the session's journal collects them.
namespace SystemLog {

using Sink = std::function<void(const QString &line)>;

void write(const QString &line);
// Sends lines elsewhere (tests read them); returns the sink it replaced. An empty sink restores
// standard error.
Sink setSink(Sink sink);

// The command-line tool that starts Quillstem for a command reads why it could not serve from a
// descriptor of its own, in a form made for it: one JSON object a line, {"said": line} for each
// line written here and report()'s facts. Its standard error holds the libraries' and the
// system's noise as well, which are not Quillstem's sentences. Below 0: reports end.
void reportTo(int descriptor);
// A fact for that tool; nothing when no tool listens.
void report(const QJsonObject &fact);

} // namespace SystemLog
