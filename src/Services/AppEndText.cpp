#include "AppEndText.h"

#include "Models/AppEnd.h"
#include "Models/TextTail.h"
#include "Services/RunLogLines.h"
#include "Services/StageHeaderMarks.h"

#include <QStringList>

namespace {

// An app that writes a lot is told by its end: only this much of the log's end is looked at.
constexpr qsizetype lookedAtCharacterCount = 64 * 1024;

// How the launch tools announce the app they started: "com.example.App: 17400" (simctl), or
// "Launched application with com.example.App bundle identifier." (devicectl).
bool isAnnouncement(QStringView trimmed, const QString &bundleIdentifier)
{
    if (trimmed.startsWith(bundleIdentifier) && trimmed.size() > bundleIdentifier.size()
        && trimmed.at(bundleIdentifier.size()) == u':') {
        const QStringView rest = trimmed.sliced(bundleIdentifier.size() + 1).trimmed();
        return !rest.isEmpty() && rest.front().isDigit();
    }
    static const QLatin1StringView launched("Launched application with ");
    return trimmed.startsWith(launched)
            && trimmed.sliced(launched.size())
            == bundleIdentifier + QStringLiteral(" bundle identifier.");
}

// Before the app's own lines: the commands Quillstem ran ("$ …"), the launch tool's announcement
// and its note that it waits for the app.
bool isLaunchLine(QStringView trimmed, const QString &bundleIdentifier)
{
    return trimmed.startsWith(u"$ ") || isAnnouncement(trimmed, bundleIdentifier)
            || trimmed.startsWith(u"Waiting for the application to terminate");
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
        // The launch tool may say more before it announces the app (a device's tunnel, its
        // services): until its announcement nothing was the app's.
        if (!announced && isAnnouncement(trimmed, app.bundleIdentifier)) {
            announced = true;
            lines.clear();
            return;
        }
        if (trimmed.isEmpty() || RunLogLines::stageHeaderName(piece) || trimmed == launched
            || (lines.isEmpty() && isLaunchLine(trimmed, app.bundleIdentifier)))
            return;
        // What the app wrote, not the mark the log gave a line of it that reads as a header.
        lines.append(StageHeaderMarks::unmarked(piece).toString());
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
