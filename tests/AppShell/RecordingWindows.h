#pragma once

#include "App/AppWindowFactory.h"
#include "Views/Configuration/ConfigurationWindowControlling.h"
#include "Views/Log/LogWindowControlling.h"
#include "Views/Onboarding/OnboardingWindowControlling.h"
#include "Views/Progress/RunProgressPresenting.h"
#include "Views/Settings/SettingsWindowControlling.h"

#include <QRegularExpression>
#include <QStringList>

#include <memory>
#include <optional>

// Windows that write what was asked of them into one shared list, e.g. "configuration shown",
// "interactive present <operation id>", "commandLine update building".
using WindowEvents = std::shared_ptr<QStringList>;

class RecordingPresenter final : public RunProgressPresenting
{
public:
    RecordingPresenter(QString name, WindowEvents events)
        : m_name(std::move(name))
        , m_events(std::move(events))
    { }

    void present(const RunnerOperationContext &context) override
    {
        m_events->append(m_name + QStringLiteral(" present ")
                         + context.operation.id.toString(QUuid::WithoutBraces));
    }
    void update(const QUuid &operationID,
                const RunnerActivity &activity,
                std::optional<qint32> processIdentifier,
                const std::optional<QString> &failureMessage) override
    {
        QString text = m_name + QStringLiteral(" update ") + toWireText(activity.kind());
        if (processIdentifier)
            text += QStringLiteral(" pid %1").arg(*processIdentifier);
        if (failureMessage)
            text += QStringLiteral(" failure ") + *failureMessage;
        lastOperationID = operationID;
        m_events->append(text);
    }
    void dismiss() override { m_events->append(m_name + QStringLiteral(" dismiss")); }

    std::optional<QUuid> lastOperationID;

private:
    QString m_name;
    WindowEvents m_events;
};

class RecordingWindowFactory final : public AppWindowFactory
{
public:
    WindowEvents events = std::make_shared<QStringList>();
    std::optional<ConfigurationWindowParameters> configuration;
    std::optional<OnboardingWindowParameters> onboarding;
    std::optional<SettingsWindowParameters> settings;
    std::optional<LogWindowParameters> log;
    std::optional<RunProgressWindowParameters> runProgress;
    std::optional<CommandLineRunProgressWindowParameters> commandLineRunProgress;

    std::unique_ptr<ConfigurationWindowControlling> makeConfigurationWindow(
            ConfigurationWindowParameters parameters) override
    {
        configuration = parameters;
        return std::make_unique<Window>(QStringLiteral("configuration"), events);
    }
    std::unique_ptr<OnboardingWindowControlling> makeOnboardingWindow(
            OnboardingWindowParameters parameters) override
    {
        onboarding = parameters;
        return std::make_unique<Onboarding>(events);
    }
    std::unique_ptr<SettingsWindowControlling> makeSettingsWindow(
            SettingsWindowParameters parameters) override
    {
        settings = parameters;
        return std::make_unique<Window>(QStringLiteral("settings"), events);
    }
    std::unique_ptr<LogWindowControlling> makeLogWindow(LogWindowParameters parameters) override
    {
        log = parameters;
        return std::make_unique<Window>(QStringLiteral("log"), events);
    }
    std::unique_ptr<RunProgressPresenting> makeRunProgressWindow(
            RunProgressWindowParameters parameters) override
    {
        runProgress = parameters;
        return std::make_unique<RecordingPresenter>(QStringLiteral("interactive"), events);
    }
    std::unique_ptr<RunProgressPresenting> makeCommandLineRunProgressWindow(
            CommandLineRunProgressWindowParameters parameters) override
    {
        commandLineRunProgress = parameters;
        return std::make_unique<RecordingPresenter>(QStringLiteral("commandLine"), events);
    }

    // The events that start with the prefix.
    QStringList eventsStartingWith(const QString &prefix) const
    {
        return events->filter(QRegularExpression(u'^' + QRegularExpression::escape(prefix)));
    }

private:
    class Window final :
        public ConfigurationWindowControlling,
        public SettingsWindowControlling,
        public LogWindowControlling
    {
    public:
        Window(QString name, WindowEvents events)
            : m_name(std::move(name))
            , m_events(std::move(events))
        { }
        void showWindow() override { m_events->append(m_name + QStringLiteral(" shown")); }

    private:
        QString m_name;
        WindowEvents m_events;
    };

    class Onboarding final : public OnboardingWindowControlling
    {
    public:
        explicit Onboarding(WindowEvents events)
            : m_events(std::move(events))
        { }
        void showWindow() override { m_events->append(QStringLiteral("onboarding shown")); }
        void replay() override { m_events->append(QStringLiteral("onboarding replayed")); }

    private:
        WindowEvents m_events;
    };
};
