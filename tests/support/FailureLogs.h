/*
 * Pairs each recorded build log with the failure a parser is expected to name for it: the
 * headline, its kind, and one line that explains the headline. all() builds the whole table once,
 * in a function-local static, and hands out a reference to it, so every caller reads the same
 * entries in the same order. read() passes a path straight to readTestData, so an entry's file can
 * be handed to it as it stands. Entries come in pairs where the same failure appears in two
 * layouts of the output, with identical expectations for both.
 */
#pragma once

#include "Models/BuildFailure.h"
#include "support/TestData.h"

#include <QList>
#include <QString>

// Build logs of every kind of failure in the shape xcodebuild prints them (tests/data/failures),
// and the logs recorded before them (tests/data/execution), each with what must name it: the
// same table for the rule over a whole output and for builds that replay the log through the
// stand-in.
namespace FailureLogs {

// One expected outcome per log. The text fields keep their leading spaces and tabs exactly as the
// log prints them, so that whitespace is part of the expected line (the failed-to-build entry's
// explaining line starts with a tab, the linker entries' with spaces).
struct Log
{
    // Relative to tests/data.
    QString file;
    // Empty when the log names no failure: the build's exit sentence stands in.
    QString headline;
    // Defaults to the general error kind. Several entries still give error explicitly: package
    // resolution, the failed-to-build reason, a test's fatal error and the plain compiler error.
    // So does the entry whose headline is empty.
    BuildFailure::Kind kind = BuildFailure::Kind::error;
    // A line among those that explain the headline; empty when the headline says it whole.
    QString explaining;
};

// Takes any path relative to the data folder, not only those listed in the table. It does no
// lookup in all().
inline QByteArray read(const QString &file)
{
    return QuillstemTest::readTestData(file);
}

// The list is never changed after it is built, so a returned reference stays valid for the rest of
// the program. Initialising a function-local static is thread-safe, so a first call from two
// threads still builds it only once.
inline const QList<Log> &all()
{
    using Kind = BuildFailure::Kind;
    // Each summary-first entry repeats its plain twin's headline and explaining line word for
    // word. The expected result must therefore not depend on whether the step's or driver's
    // summary comes before or after the detail. For example, compiler-crash.txt and
    // compiler-crash-summary-first.txt both expect "The compiler crashed while working on
    // TheView.swift:12:5". The signing entries and the fatal-error entry leave explaining empty
    // because their headline says it all. The build-log-recorded entry leaves both headline and
    // explaining empty: a log with warnings only names no failure.
    static const QList<Log> logs{
            {QStringLiteral("failures/step-script-fails.txt"),
             QStringLiteral("Build step \"Run Script\" (target 'Quarry') failed: swiftlint: "
                            "command not found"),
             Kind::buildStep,
             QStringLiteral("line 3: swiftlint: command not found")},
            {QStringLiteral("failures/step-script-silent.txt"),
             QStringLiteral("Build step \"Generate Assets\" (target 'Quarry') failed."),
             Kind::buildStep,
             {}},
            // Built with a result bundle: xcodebuild names it between the step and the banner.
            {QStringLiteral("failures/step-script-result-bundle.txt"),
             QStringLiteral("Build step \"Check Licenses\" (target 'Quarry') failed: LicensePlist: "
                            "no license_plist.yml at /Users/me/Quarry; run 'licenseplist init' "
                            "first"),
             Kind::buildStep,
             QStringLiteral("LicensePlist: no license_plist.yml at /Users/me/Quarry")},
            {QStringLiteral("failures/compiler-crash.txt"),
             QStringLiteral("The compiler crashed while working on TheView.swift:12:5"),
             Kind::compilerCrash,
             QStringLiteral("While type-checking 'body' (at "
                            "/Users/me/Quarry/Quarry/TheView.swift:12:5)")},
            // The step's summary first, the crash after it.
            {QStringLiteral("failures/compiler-crash-summary-first.txt"),
             QStringLiteral("The compiler crashed while working on TheView.swift:12:5"),
             Kind::compilerCrash,
             QStringLiteral("While type-checking 'body' (at "
                            "/Users/me/Quarry/Quarry/TheView.swift:12:5)")},
            {QStringLiteral("failures/link-undefined-symbols.txt"),
             QStringLiteral("Undefined symbol _foo, referenced from main in main.o"),
             Kind::missingSymbol,
             QStringLiteral("  \"_sqlite3_open\", referenced from:")},
            // The driver's summary first, the symbols after it.
            {QStringLiteral("failures/link-undefined-symbols-summary-first.txt"),
             QStringLiteral("Undefined symbol _foo, referenced from main in main.o"),
             Kind::missingSymbol,
             QStringLiteral("  \"_sqlite3_open\", referenced from:")},
            {QStringLiteral("failures/link-undefined-symbols-new-linker.txt"),
             QStringLiteral("Undefined symbol _sqlite3_open, referenced from Database.open() in "
                            "Database.o"),
             Kind::missingSymbol,
             QStringLiteral("      Database.open() in Database.o")},
            {QStringLiteral("failures/link-duplicate-symbol.txt"),
             QStringLiteral("Duplicate symbol _kQuarryVersion in Version.o and Legacy.o"),
             Kind::duplicateSymbol,
             QStringLiteral("ld: 1 duplicate symbol for architecture arm64")},
            {QStringLiteral("failures/signing-no-profile.txt"),
             QStringLiteral("No profile matching 'com.example.Quarry' found:  Xcode couldn't find "
                            "a profile matching 'com.example.Quarry'. Install the profile (by "
                            "dragging and dropping it onto Xcode's dock item) or select a "
                            "different one in the Signing & Capabilities tab of the target "
                            "editor. (in target 'Quarry' from project 'Quarry')"),
             Kind::signing,
             {}},
            {QStringLiteral("failures/signing-no-certificate.txt"),
             QStringLiteral("No signing certificate \"iOS Development\" found:  No \"iOS "
                            "Development\" signing certificate matching team ID \"ABCDE12345\" "
                            "with a private key was found. (in target 'Quarry' from project "
                            "'Quarry')"),
             Kind::signing,
             {}},
            {QStringLiteral("failures/signing-profile-leaves-out-device.txt"),
             QStringLiteral("Provisioning profile \"iOS Team Provisioning Profile: "
                            "com.example.Quarry\" doesn't include the currently selected device "
                            "\"Ana's iPhone\" (identifier 00008110-001A2B3C4D5E6F70). (in target "
                            "'Quarry' from project 'Quarry')"),
             Kind::signing,
             {}},
            {QStringLiteral("failures/package-resolution.txt"),
             QStringLiteral("Could not resolve package dependencies: Failed to clone repository "
                            "https://github.com/example/charts.git:"),
             Kind::error,
             QStringLiteral("    fatal: unable to access 'https://github.com/example/charts.git/': "
                            "Could not resolve host: github.com")},
            {QStringLiteral("failures/failed-to-build-with-reason.txt"),
             QStringLiteral("Failed to build project Quarry with scheme Quarry. Reason: Cannot "
                            "test target \u201CQuarryTests\u201D on \u201CMy Mac\u201D: My "
                            "Mac\u2019s macOS 14.4 doesn\u2019t match QuarryTests\u2019s macOS "
                            "14.5 deployment target."),
             Kind::error,
             QStringLiteral("\tReason: Cannot test target \u201CQuarryTests\u201D on \u201CMy "
                            "Mac\u201D: My Mac\u2019s macOS 14.4 doesn\u2019t match "
                            "QuarryTests\u2019s macOS 14.5 deployment target.")},
            {QStringLiteral("failures/test-fatal-error.txt"),
             QStringLiteral("ImporterTests.swift:63: Fatal error: This test is not implemented "
                            "yet."),
             Kind::error,
             {}},
            // Recorded before: a compiler's errors, warnings alone, the old linker's shape.
            {QStringLiteral("execution/build-log-failing.txt"),
             QStringLiteral("ContentView.swift:14:17: cannot find 'ItemRow' in scope"),
             Kind::error,
             {}},
            {QStringLiteral("execution/build-log-recorded.txt"), {}, Kind::error, {}},
            {QStringLiteral("execution/build-log-link-failure.txt"),
             QStringLiteral("Undefined symbol _OBJC_CLASS_$_AnalyticsClient, referenced in "
                            "ContentView.o"),
             Kind::missingSymbol,
             QStringLiteral("       in ContentView.o")},
    };
    // Every call returns this same object, so comparing addresses of two results finds them equal.
    return logs;
}

} // namespace FailureLogs
