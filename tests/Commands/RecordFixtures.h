/*
 * Builds command records with fixed identifiers, times and texts, so that the tests that write a
 * record and the tests that read one back compare against the same values. Each function returns a
 * fresh value built with designated initializers; fields it does not name keep their defaults.
 * operation() and configuration() share configurationID and the name "Main", so an operation
 * fixture refers to the configuration fixture.
 */
#pragma once

#include "Commands/QuillstemCommandConfiguration.h"
#include "Commands/QuillstemCommandOperation.h"
#include "Commands/QuillstemCommandStageResult.h"
#include "Commands/QuillstemCommandXcode.h"

#include <QDateTime>
#include <QUuid>

// Records with fixed values, shared by the tests of writing and reading them.
namespace RecordFixtures {

inline const QUuid configurationID
        = QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00cf4fc964ff"));
inline const QUuid operationID
        = QUuid::fromString(QStringLiteral("0e984725-c51c-4bf4-9960-e1c80e27aba0"));
// started and finished are 90 seconds apart (9:15:00 to 9:16:30 UTC), both on whole seconds, so a
// completion built from them has a whole-second span.
inline const QDateTime started(QDate(2026, 1, 31), QTime(9, 15, 0), Qt::UTC);
inline const QDateTime finished(QDate(2026, 1, 31), QTime(9, 16, 30), Qt::UTC);

// With the default "16.4" the name becomes "Xcode 16.4", the same text as
// configuration().xcodeName; an empty version gives plain "Xcode".
inline QuillstemCommandXcode xcode(const QString &version = QStringLiteral("16.4"))
{
    return {.name
            = version.isEmpty() ? QStringLiteral("Xcode") : QStringLiteral("Xcode ") + version,
            .appPath = QStringLiteral("/Applications/Xcode.app"),
            .developerDirectory = QStringLiteral("/Applications/Xcode.app/Contents/Developer"),
            .version = version,
            .buildVersion = QStringLiteral("16F6"),
            .isCurrent = true};
}

inline QuillstemCommandOperation operation(QuillstemRequestedOperation kind
                                           = QuillstemRequestedOperation::run)
{
    return {.id = operationID,
            .kind = kind,
            .configurationID = configurationID,
            .configurationName = QStringLiteral("Main"),
            .startedAt = started,
            .trustConfirmationBypassed = true};
}

inline QuillstemCommandConfiguration configuration()
{
    return {.id = configurationID,
            .name = QStringLiteral("Main"),
            .isActive = false,
            .xcodeName = QStringLiteral("Xcode 16.4"),
            .xcodePath = QStringLiteral("/Applications/Xcode.app"),
            .projectPath = QStringLiteral("/p/App.xcodeproj"),
            .containerKind = QStringLiteral("project"),
            .scheme = QStringLiteral("App"),
            .destinationID = QStringLiteral("SIM-1"),
            .destinationName = QStringLiteral("iPhone 16"),
            .destinationPlatform = QStringLiteral("iOS Simulator"),
            .buildConfiguration = QStringLiteral("Debug")};
}

// Only the stage and outcome words are set; times, duration and termination status stay at their
// defaults.
inline QuillstemCommandStageResult stage(const QString &word, const QString &outcome)
{
    return {.stage = word, .outcome = outcome};
}

} // namespace RecordFixtures
