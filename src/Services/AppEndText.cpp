#include "AppEndText.h"

#include "Models/AppEnd.h"
#include "Models/TextTail.h"
#include "Services/RunLogLines.h"

#include <QStringList>

namespace {

// An app that writes a lot is told by its end: only this much of the log's end is looked at.
constexpr qsizetype lookedAtCharacterCount = 64 * 1024;

// "com.example.App: 17400", as the launch tools announce the app they started.
bool isAnnouncement(QStringView trimmed, const QString &bundleIdentifier)
{
    if (!trimmed.startsWith(bundleIdentifier) || trimmed.size() <= bundleIdentifier.size()
        || trimmed.at(bundleIdentifier.size()) != u':')
        return false;
    const QStringView rest = trimmed.sliced(bundleIdentifier.size() + 1).trimmed();
    return !rest.isEmpty() && rest.front().isDigit();
}

// The app's own lines of the log, blank ones left out.
QStringList appLines(const AppEndText::App &app, QStringView launchLog)
{
    QStringView looked = launchLog;
    if (looked.size() > lookedAtCharacterCount) {
        looked = looked.sliced(looked.size() - lookedAtCharacterCount);
        looked = looked.sliced(TextTail::nextLineStart(looked, 0));
    }
    const QString launched = QStringLiteral("Launched ") + app.bundleIdentifier + QLatin1Char('.');
    QStringList lines;
    bool announced = false;
    RunLogLines::forEachPiece(looked, [&](QStringView piece) {
        const QStringView trimmed = piece.trimmed();
        if (trimmed.isEmpty() || RunLogLines::stageHeaderName(piece) || trimmed == launched)
            return;
        if (!announced) {
            // Before the announcement, a line that starts with "$ " is a command Quillstem ran.
            if (isAnnouncement(trimmed, app.bundleIdentifier)) {
                announced = true;
                return;
            }
            if (trimmed.startsWith(u"$ "))
                return;
        }
        lines.append(piece.toString());
    });
    return lines;
}

} // namespace

AppEndText AppEndText::make(
        const App &app, qint32 status, bool bySignal, QStringView launchLog, QStringView output)
{
    QStringList lines = appLines(app, launchLog);
    if (lines.isEmpty())
        lines = appLines(app, output);
    AppEnd::Ending ending{app.name, status, bySignal, std::nullopt};
    if (!lines.isEmpty())
        ending.lastLine = lines.constLast().trimmed();

    AppEndText text;
    text.headline = AppEnd::headline(ending);
    const QString tail = lines.isEmpty()
            ? QString()
            : TextTail::lastLines(lines.join(QLatin1Char('\n')), outputTailByteCount);
    text.description
            = tail.isEmpty() ? text.headline : text.headline + QStringLiteral("\n\n") + tail;
    text.logText = text.headline;
    return text;
}

bool AppEndText::wasLaunched(const App &app, QStringView launchLog)
{
    bool announced = false;
    RunLogLines::forEachPiece(launchLog, [&](QStringView piece) {
        announced = announced || isAnnouncement(piece.trimmed(), app.bundleIdentifier);
    });
    return announced;
}
