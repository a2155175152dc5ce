#pragma once

#include "Models/BuildDiagnostic.h"
#include "Models/RunnerActivity.h"
#include "Models/RunnerConfiguration.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>

#include <optional>

// Values the progress model's tests share: a clock the test moves by hand, a configuration and
// diagnostics of either kind.
namespace ProgressModelTest {

// Starts at a fixed moment; time passes only when the test says so.
struct ManualClock
{
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);

    void advance(double seconds) { now = now.addMSecs(qint64(seconds * 1000)); }
    auto function()
    {
        return [this] {
            return now;
        };
    }
};

inline RunnerConfiguration configuration(const QString &name = QStringLiteral("Sample Debug"),
                                         const QString &scheme = QStringLiteral("SampleApp"))
{
    RunnerConfiguration configuration;
    configuration.id = QUuid::createUuid();
    configuration.name = name;
    configuration.scheme = scheme;
    configuration.buildConfiguration = QStringLiteral("Debug");
    configuration.destination.identifier = QStringLiteral("A1B2");
    configuration.destination.name = QStringLiteral("iPhone 16");
    configuration.destination.platform = QStringLiteral("iOS Simulator");
    configuration.destination.isEligible = true;
    return configuration;
}

inline BuildDiagnostic diagnostic(BuildDiagnostic::Kind kind, const QString &message)
{
    BuildDiagnostic diagnostic;
    diagnostic.id = QUuid::createUuid();
    diagnostic.kind = kind;
    diagnostic.message = message;
    return diagnostic;
}

inline BuildDiagnostic error(const QString &message = QStringLiteral("cannot find 'x' in scope"))
{
    return diagnostic(BuildDiagnostic::Kind::error, message);
}

inline BuildDiagnostic warning(const QString &message = QStringLiteral("unused variable 'y'"))
{
    return diagnostic(BuildDiagnostic::Kind::warning, message);
}

// One state change of a scripted run: after `seconds` more, the activity becomes `activity`.
struct Step
{
    double seconds = 0;
    RunnerActivity activity;
};

inline Step after(double seconds, RunnerActivity activity)
{
    return Step{seconds, std::move(activity)};
}

} // namespace ProgressModelTest

Q_DECLARE_METATYPE(QList<ProgressModelTest::Step>)
Q_DECLARE_METATYPE(QList<BuildDiagnostic>)
