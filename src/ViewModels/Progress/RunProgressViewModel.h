#pragma once

#include "Models/BuildDiagnostic.h"
#include "Models/RunnerActivity.h"
#include "ViewModels/Progress/RunLogFilter.h"
#include "ViewModels/Progress/RunStageState.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>

struct RunnerConfiguration;

// The state of one build or run as a progress panel shows it: which stage it is in, how far the
// bar has come, the headline and the secondary lines, the failure and whether the build log is
// open. A panel configures it for each new operation and feeds it every state change of that
// operation; its views observe it and compute their texts from it at the moment they draw.
//
// Every assignment to a published property notifies, also when the value is unchanged. Within
// configure() and update() the bookkeeping fields are written before the activity, so a view
// redrawn on the activity's change reads consistent values. Main thread only.
class RunProgressViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString configurationName READ configurationName NOTIFY configurationNameChanged)
    Q_PROPERTY(QString scheme READ scheme NOTIFY schemeChanged)
    Q_PROPERTY(QString destinationName READ destinationName NOTIFY destinationNameChanged)
    Q_PROPERTY(QString buildConfiguration READ buildConfiguration NOTIFY buildConfigurationChanged)
    Q_PROPERTY(QString destinationSymbolName READ destinationSymbolName NOTIFY
                       destinationSymbolNameChanged)
    Q_PROPERTY(QDateTime startedAt READ startedAt NOTIFY startedAtChanged)
    Q_PROPERTY(
            bool isLogExpanded READ isLogExpanded WRITE setLogExpanded NOTIFY isLogExpandedChanged)
    Q_PROPERTY(bool isFullErrorExpanded READ isFullErrorExpanded WRITE setFullErrorExpanded NOTIFY
                       isFullErrorExpandedChanged)

public:
    using Clock = std::function<QDateTime()>;
    static constexpr int stageCount = 3;
    using StageStates = std::array<RunStageState, stageCount>;

    // The clock gives "now" for every date the model records; the system clock by default.
    explicit RunProgressViewModel(Clock clock = {}, QObject *parent = nullptr);

    const QString &configurationName() const { return m_configurationName; }
    const QString &scheme() const { return m_scheme; }
    const QString &destinationName() const { return m_destinationName; }
    const QString &buildConfiguration() const { return m_buildConfiguration; }
    const QString &destinationSymbolName() const { return m_destinationSymbolName; }
    const RunnerActivity &activity() const { return m_activity; }
    const QDateTime &startedAt() const { return m_startedAt; }
    std::optional<qint32> processIdentifier() const { return m_processIdentifier; }
    const std::optional<QString> &fullFailureMessage() const { return m_fullFailureMessage; }
    bool isLogExpanded() const { return m_isLogExpanded; }
    RunLogFilter logFilter() const { return m_logFilter; }
    bool isFullErrorExpanded() const { return m_isFullErrorExpanded; }
    const std::optional<QDateTime> &buildFinishedAt() const { return m_buildFinishedAt; }
    const std::optional<QDateTime> &finishedAt() const { return m_finishedAt; }
    int lastActiveStage() const { return m_lastActiveStage; }

    // The views' own choices.
    void setLogExpanded(bool expanded);
    void setLogFilter(RunLogFilter filter);
    void setFullErrorExpanded(bool expanded);

    // The model's clock, for the views' timeline.
    QDateTime now() const { return m_clock(); }

    // Starts a new operation of that configuration: preparing, from now.
    void configure(const RunnerConfiguration &configuration);
    // A state change of the operation. The process identifier is taken on every call; the rest
    // only when the activity differs (a failure with another message is a new failure). A
    // failure with errors in the diagnostics opens the log on the errors.
    void update(const RunnerActivity &activity,
                std::optional<qint32> processIdentifier,
                const QList<BuildDiagnostic> &diagnostics,
                const std::optional<QString> &failureMessage);

    // Between 0 and 1. While building (or stopping) it follows a curve from 0.15 towards 0.80
    // measured from startedAt; a failure holds the value it had when it failed.
    double progressFraction(const QDateTime &at) const;
    // Prepare, build, launch.
    StageStates stageStates() const;
    // "m:ss" from startedAt to the end of the run, or to `at` while it goes on.
    QString elapsedText(const QDateTime &at) const;
    QString title() const;
    // Built time, warnings and process, or the configuration summary when there is none.
    QString subtitle(const QList<BuildDiagnostic> &diagnostics, bool showsWarnings) const;
    QString failureSubtitle(const QList<BuildDiagnostic> &diagnostics) const;
    // Name, destination and build configuration, the empty ones left out.
    QString configurationSummary() const;
    bool hasFullFailureMessage() const;
    // Of the given filter, or of the model's own when none is given; order kept.
    QList<BuildDiagnostic> filteredDiagnostics(const QList<BuildDiagnostic> &diagnostics,
                                               std::optional<RunLogFilter> filter
                                               = std::nullopt) const;

Q_SIGNALS:
    void configurationNameChanged();
    void schemeChanged();
    void destinationNameChanged();
    void buildConfigurationChanged();
    void destinationSymbolNameChanged();
    void activityChanged();
    void startedAtChanged();
    void processIdentifierChanged();
    void fullFailureMessageChanged();
    void isLogExpandedChanged();
    void logFilterChanged();
    void isFullErrorExpandedChanged();
    // After each of the notices above: the one signal a view that shows everything observes.
    void changed();

private:
    template<typename T>
    void assign(T &field, T value, void (RunProgressViewModel::*notify)());

    Clock m_clock;
    QString m_configurationName = QStringLiteral("Run Configuration");
    QString m_scheme;
    QString m_destinationName;
    QString m_buildConfiguration;
    QString m_destinationSymbolName = QStringLiteral("square.dashed");
    RunnerActivity m_activity = RunnerActivity::idle();
    QDateTime m_startedAt;
    std::optional<qint32> m_processIdentifier;
    std::optional<QString> m_fullFailureMessage;
    bool m_isLogExpanded = false;
    RunLogFilter m_logFilter = RunLogFilter::all;
    bool m_isFullErrorExpanded = false;
    // Plain fields: they change only together with a published one.
    std::optional<QDateTime> m_buildFinishedAt;
    std::optional<QDateTime> m_finishedAt;
    int m_lastActiveStage = 1;
    double m_frozenFraction = 0.64;
};
