/*
 * Holds the observable state of one build-and-run operation for a progress panel and derives its
 * texts and bar position on demand. configure() resets the operation's fields and restarts the
 * clock. update() receives each activity change, records stage, finish times and failure details,
 * then publishes the new activity last. Published fields are written through assign(), which emits
 * the field's own signal and then changed(). The derived getters read the current activity
 * together with those recorded fields, measured against the moment the caller passes.
 */
#include "RunProgressViewModel.h"

#include "Models/RunnerConfiguration.h"
#include "ViewModels/Progress/BuildDiagnosticCounts.h"
#include "ViewModels/Progress/RunProgressText.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using Kind = RunnerActivity::Kind;

// The build curve runs from 0.15 towards 0.15 + 0.65 = 0.80 with a 25-second time constant, so
// after 25 s it reaches about 0.15 + 0.65 × 0.632 ≈ 0.56.
constexpr double buildCurveStart = 0.15;
constexpr double buildCurveSpan = 0.65;
constexpr double buildCurveSeconds = 25;

double secondsBetween(const QDateTime &from, const QDateTime &to)
{
    return double(from.msecsTo(to)) / 1000.0;
}

QString joined(const QStringList &parts)
{
    return parts.join(QStringLiteral(" · "));
}

} // namespace

// m_clock is declared before m_startedAt, so it is already set when the start time is read from
// it. An empty clock is replaced by the system clock in UTC.
RunProgressViewModel::RunProgressViewModel(Clock clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
    , m_startedAt(m_clock())
{ }

// Emits without comparing old and new values, so setting the same value still notifies twice: the
// field's signal, then changed().
template<typename T>
void RunProgressViewModel::assign(T &field, T value, void (RunProgressViewModel::*notify)())
{
    field = std::move(value);
    Q_EMIT(this->*notify)();
    Q_EMIT changed();
}

void RunProgressViewModel::setLogExpanded(bool expanded)
{
    assign(m_isLogExpanded, expanded, &RunProgressViewModel::isLogExpandedChanged);
}

void RunProgressViewModel::setLogFilter(RunLogFilter filter)
{
    assign(m_logFilter, filter, &RunProgressViewModel::logFilterChanged);
}

void RunProgressViewModel::setFullErrorExpanded(bool expanded)
{
    assign(m_isFullErrorExpanded, expanded, &RunProgressViewModel::isFullErrorExpandedChanged);
}

void RunProgressViewModel::configure(const RunnerConfiguration &configuration)
{
    assign(m_configurationName,
           configuration.name,
           &RunProgressViewModel::configurationNameChanged);
    assign(m_scheme, configuration.scheme, &RunProgressViewModel::schemeChanged);
    assign(m_destinationName,
           configuration.destination.name,
           &RunProgressViewModel::destinationNameChanged);
    assign(m_buildConfiguration,
           configuration.buildConfiguration,
           &RunProgressViewModel::buildConfigurationChanged);
    assign(m_destinationSymbolName,
           configuration.destination.symbolName(),
           &RunProgressViewModel::destinationSymbolNameChanged);
    assign(m_startedAt, m_clock(), &RunProgressViewModel::startedAtChanged);
    // Finish times are plain fields and are cleared without a signal; the activity assignment at
    // the end announces them.
    m_buildFinishedAt.reset();
    m_finishedAt.reset();
    assign(m_processIdentifier,
           std::optional<qint32>(),
           &RunProgressViewModel::processIdentifierChanged);
    assign(m_fullFailureMessage,
           std::optional<QString>(),
           &RunProgressViewModel::fullFailureMessageChanged);
    // The stage counter starts on build (1), not prepare; update() sets it to 0 only when a
    // preparing activity that differs from the current one arrives.
    m_lastActiveStage = 1;
    setLogExpanded(false);
    setLogFilter(RunLogFilter::all);
    setFullErrorExpanded(false);
    // Last, so that observers of the activity see every field reset.
    assign(m_activity, RunnerActivity::preparing(), &RunProgressViewModel::activityChanged);
}

void RunProgressViewModel::update(const RunnerActivity &activity,
                                  std::optional<qint32> processIdentifier,
                                  const QList<BuildDiagnostic> &diagnostics,
                                  const std::optional<QString> &failureMessage)
{
    // The process identifier is taken before the equality check, so it is stored even when the
    // activity is unchanged. An empty one leaves the stored value alone.
    if (processIdentifier)
        assign(m_processIdentifier,
               processIdentifier,
               &RunProgressViewModel::processIdentifierChanged);
    if (activity == m_activity)
        return;

    const QDateTime now = m_clock();
    switch (activity.kind()) {
    case Kind::idle:
    case Kind::stopping:
        break;
    case Kind::preparing:
        m_lastActiveStage = 0;
        break;
    case Kind::building:
        m_lastActiveStage = 1;
        break;
    case Kind::launching:
        m_lastActiveStage = 2;
        // The build time is recorded only when launching directly follows building; a launch after
        // any other activity leaves "Built in" out of the subtitle.
        if (m_activity.kind() == Kind::building)
            m_buildFinishedAt = now;
        break;
    case Kind::running:
        // Reaching running stops the elapsed clock and the build curve, since both measure up to
        // m_finishedAt once it is set.
        m_finishedAt = now;
        break;
    // progressFraction reads m_activity, which still holds the previous activity here because it
    // is assigned only after this switch.
    case Kind::failed:
        // Frozen where the previous activity had brought the bar.
        m_frozenFraction = progressFraction(now);
        m_finishedAt = now;
        // An explicit failure message wins, otherwise the activity's own message is kept. The
        // full-error disclosure is closed for each new failure.
        assign(m_fullFailureMessage,
               std::optional<QString>(failureMessage.value_or(activity.message())),
               &RunProgressViewModel::fullFailureMessageChanged);
        setFullErrorExpanded(false);
        break;
    }

    assign(m_activity, activity, &RunProgressViewModel::activityChanged);

    // Runs after the activity is published, so the log opens on the errors filter only after views
    // have seen the failure.
    if (activity.kind() == Kind::failed && BuildDiagnosticCounts::errorCount(diagnostics) >= 1) {
        setLogExpanded(true);
        setLogFilter(RunLogFilter::errors);
    }
}

double RunProgressViewModel::progressFraction(const QDateTime &at) const
{
    switch (m_activity.kind()) {
    case Kind::idle:
        return 0;
    case Kind::preparing:
        return 0.08;
    case Kind::building:
    case Kind::stopping: {
        // Measured from the start of the whole operation. A time before the start, or a NaN, fails
        // t >= 0 and pins the bar at 0.15. At 10 s: 0.15 + 0.65 × (1 − e^−0.4) ≈ 0.36.
        const double t = secondsBetween(m_startedAt, m_finishedAt.value_or(at));
        if (!(t >= 0))
            return buildCurveStart;
        return buildCurveStart + buildCurveSpan * (1 - std::exp(-t / buildCurveSeconds));
    }
    case Kind::launching:
        return 0.88;
    case Kind::running:
        return 1;
    case Kind::failed:
        return m_frozenFraction;
    }
    return 0;
}

RunProgressViewModel::StageStates RunProgressViewModel::stageStates() const
{
    StageStates states;
    // After a failure the stage last recorded by update() fails, earlier ones are done and later
    // ones pending, so stage 1 gives done, failed, pending.
    if (m_activity.kind() == Kind::failed) {
        for (int stage = 0; stage < stageCount; ++stage) {
            states[stage] = stage < m_lastActiveStage ? RunStageState::done
                    : stage == m_lastActiveStage      ? RunStageState::failed
                                                      : RunStageState::pending;
        }
        return states;
    }
    int current = 0;
    switch (m_activity.kind()) {
    case Kind::idle:
    case Kind::preparing:
    case Kind::failed:
        current = 0;
        break;
    case Kind::building:
        current = 1;
        break;
    case Kind::launching:
    case Kind::stopping:
        current = 2;
        break;
    // current 3 lies past the last stage, so a running operation shows all three stages done.
    case Kind::running:
        current = 3;
        break;
    }
    for (int stage = 0; stage < stageCount; ++stage) {
        states[stage] = stage < current ? RunStageState::done
                : stage == current      ? RunStageState::active
                                        : RunStageState::pending;
    }
    return states;
}

QString RunProgressViewModel::elapsedText(const QDateTime &at) const
{
    const double elapsed = secondsBetween(m_startedAt, m_finishedAt.value_or(at));
    // Not a number (an invalid date) counts as no time at all.
    const auto seconds = static_cast<qint64>(elapsed > 0 ? std::trunc(elapsed) : 0);
    // Elapsed time is cut to whole seconds, so 125.9 s gives "2:05", and negative spans show
    // "0:00".
    return QString::asprintf("%lld:%02lld",
                             static_cast<long long>(seconds / 60),
                             static_cast<long long>(seconds % 60));
}

QString RunProgressViewModel::title() const
{
    switch (m_activity.kind()) {
    case Kind::idle:
        return QStringLiteral("Waiting to start");
    case Kind::preparing:
        return QStringLiteral("Preparing ") + m_scheme;
    case Kind::building:
        return QStringLiteral("Building ") + m_scheme;
    case Kind::launching:
        return QStringLiteral("Launching on ") + m_destinationName;
    case Kind::running:
        return QStringLiteral("Running on ") + m_destinationName;
    case Kind::stopping:
        return QStringLiteral("Stopping");
    case Kind::failed:
        // Stages 0 and 1 report a build failure, stage 2 a launch failure.
        return m_lastActiveStage < 2 ? QStringLiteral("Build failed")
                                     : QStringLiteral("Launch failed");
    }
    return {};
}

QString RunProgressViewModel::subtitle(const QList<BuildDiagnostic> &diagnostics,
                                       bool showsWarnings) const
{
    QStringList items;
    // Present only when launching directly followed building, measured from the operation's start.
    if (m_buildFinishedAt) {
        items.append(QStringLiteral("Built in ")
                     + RunProgressText::formatRunDuration(
                             secondsBetween(m_startedAt, *m_buildFinishedAt)));
    }
    if (showsWarnings) {
        if (const qsizetype warnings = BuildDiagnosticCounts::warningCount(diagnostics);
            warnings > 0)
            items.append(RunProgressText::countedNoun(warnings, QStringLiteral("warning")));
    }
    if (m_processIdentifier)
        items.append(QStringLiteral("process ") + QString::number(*m_processIdentifier));
    // With no built time, no shown warnings and no process, the line falls back to the
    // configuration summary.
    return items.isEmpty() ? configurationSummary() : joined(items);
}

QString RunProgressViewModel::failureSubtitle(const QList<BuildDiagnostic> &diagnostics) const
{
    const qsizetype errors = BuildDiagnosticCounts::errorCount(diagnostics);
    if (errors == 0) {
        // Without errors, the failure's own message is shown, or a generic line when the activity
        // is not a failure.
        return m_activity.kind() == Kind::failed ? m_activity.message()
                                                 : QStringLiteral("The run did not complete.");
    }
    // An empty scheme falls back to the configuration name, giving for example "2 errors in App ·
    // nothing was launched".
    return RunProgressText::countedNoun(errors, QStringLiteral("error")) + QStringLiteral(" in ")
            + (m_scheme.isEmpty() ? m_configurationName : m_scheme)
            + QStringLiteral(" · nothing was launched");
}

QString RunProgressViewModel::configurationSummary() const
{
    QStringList parts;
    // Walks the three fields by pointer in a fixed order and skips empty ones, so an empty
    // destination gives "Name · Debug".
    for (const QString *part : {&m_configurationName, &m_destinationName, &m_buildConfiguration}) {
        if (!part->isEmpty())
            parts.append(*part);
    }
    return joined(parts);
}

bool RunProgressViewModel::hasFullFailureMessage() const
{
    // Needs a failed activity and a non-empty stored message; the message itself is kept until the
    // next configure() or failure replaces it.
    return m_activity.kind() == Kind::failed && m_fullFailureMessage
            && !m_fullFailureMessage->isEmpty();
}

QList<BuildDiagnostic> RunProgressViewModel::filteredDiagnostics(
        const QList<BuildDiagnostic> &diagnostics, std::optional<RunLogFilter> filter) const
{
    // An explicit filter overrides the model's stored one without changing it.
    switch (filter.value_or(m_logFilter)) {
    case RunLogFilter::all:
        return diagnostics;
    case RunLogFilter::warnings:
        return BuildDiagnosticCounts::ofKind(diagnostics, BuildDiagnostic::Kind::warning);
    case RunLogFilter::errors:
        return BuildDiagnosticCounts::ofKind(diagnostics, BuildDiagnostic::Kind::error);
    }
    return diagnostics;
}
