#pragma once

#include "Models/BuildDiagnostic.h"
#include "Models/RunnerActivity.h"
#include "Models/RunnerConfiguration.h"
#include "Models/RunnerOperationContext.h"
#include "Services/RunProgressPresentation.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class RunProgressViewModel;

// What a progress panel decides, without the panel: which operation it follows, when it shows,
// when it hides itself after the application is running or after a failure, and when it forgets
// the operation. The panel's window is reached through `Surface`; the panel's buttons call
// retry(), openDiagnostic() and dismiss().
//
// The two kinds differ where the panels differ: the interactive panel brings the application
// forward when it takes the keyboard on showing (and asks for the user's attention on a failure
// when it does not), hides after running only while the build log is collapsed and keeps a
// failure on screen; the command-line panel never activates anything, hides after running only
// when it is visible and dismisses a failure after the same delay.
//
// A new operation that shows at once keeps a panel that is up where it is, above the others: a
// window withdrawn and mapped again at once may lose its layer and its place to the window manager,
// which handles the withdrawal after the new map was asked. The command-line panel is centred again
// for each new operation, as it is when it comes up hidden.
//
// A pending automatic close is cancelled by a generation counter and re-checks the operation and
// the model's activity after its sleep, so a stale one never hides a newer run. Main thread only.
class RunProgressPanelFollower : public QObject
{
    Q_OBJECT

public:
    enum class Kind { interactive, commandLine };
    using Sleep = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    static constexpr std::chrono::milliseconds autoCloseDelay{1500};

    // The panel's window.
    struct Surface
    {
        std::function<bool()> isVisible;
        // Shows it in front, centred when it was hidden or when `centred` asks it; true when it
        // took the keyboard, which it leaves where the user types.
        std::function<bool(bool centred)> show;
        std::function<void()> orderOut;
        // A failure shown while the keyboard is elsewhere asks for the user's attention.
        std::function<void()> askForAttention;
    };

    struct Environment
    {
        // Read afresh at each decision.
        std::function<RunProgressPresentation()> presentationPreference;
        // The wait before an automatic close; a real one of that length when empty.
        Sleep sleep;
        // The interactive panel brings the application forward as it takes the keyboard.
        std::function<void()> activateApplication;
        // The run's diagnostics as the log store has them now.
        std::function<QList<BuildDiagnostic>()> diagnostics;
        std::function<void(const RunnerConfiguration &)> retry;
        std::function<void(const BuildDiagnostic &, const RunnerConfiguration &)> openDiagnostic;
        std::function<void()> beep;
    };

    RunProgressPanelFollower(Kind kind,
                             RunProgressViewModel *model,
                             Surface surface,
                             Environment environment,
                             QObject *parent = nullptr);

    Kind kind() const { return m_kind; }
    RunProgressViewModel *model() const { return m_model; }
    const std::optional<QUuid> &currentOperationID() const { return m_currentOperationID; }
    const std::optional<RunnerConfiguration> &configuration() const { return m_configuration; }
    bool hasPendingAutoClose() const { return m_autoClosePending; }

    void present(const RunnerOperationContext &context);
    void update(const QUuid &operationID,
                const RunnerActivity &activity,
                std::optional<qint32> processIdentifier,
                const std::optional<QString> &failureMessage);
    void dismiss();
    // The user closed the panel: later changes of the operation are ignored.
    void windowClosed();

    // The panel's buttons. Both need the remembered configuration; opening a diagnostic without
    // one beeps.
    void retry();
    void openDiagnostic(const BuildDiagnostic &diagnostic);

private:
    RunProgressPresentation preference() const;
    void forgetOperation();
    // True when the panel took the keyboard.
    bool showPanel(bool centred = false);
    void cancelAutoClose();
    void scheduleAutoClose(QUuid operationID, bool dismissing);
    static QCoro::Task<> autoCloseAfterSleep(QPointer<RunProgressPanelFollower> self,
                                             Sleep sleep,
                                             quint64 generation,
                                             QUuid operationID,
                                             bool dismissing);

    Kind m_kind;
    RunProgressViewModel *m_model;
    Surface m_surface;
    Environment m_environment;
    std::optional<RunnerConfiguration> m_configuration;
    std::optional<QUuid> m_currentOperationID;
    quint64 m_autoCloseGeneration = 0;
    bool m_autoClosePending = false;
};
