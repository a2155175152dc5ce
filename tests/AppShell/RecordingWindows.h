/*
 * Test doubles for the application's windows, each of which turns every request it gets into one
 * line of text in a single shared list. RecordingWindows::table starts from the standard window
 * table and replaces six keys' builders. When the application builds one of those windows, its
 * builder records the window's name and the context it was given, then hands back a
 * RecordingWindow or RecordingPresenter that appends to the same events list. Tests compare that
 * list, or the part of it with a given prefix, to check which windows were shown, replayed,
 * presented, updated or dismissed, and in what order. The builders capture this, so a
 * RecordingWindows must outlive any table it returns.
 */
#pragma once

#include "App/AppWindowTable.h"
#include "App/AppWindows.h"
#include "App/WindowContext.h"
#include "Views/Onboarding/OnboardingWindowControlling.h"
#include "Views/Progress/RunProgressPresenting.h"
#include "Views/WindowControlling.h"

#include <QRegularExpression>
#include <QStringList>

#include <memory>
#include <optional>

// Windows that write what was asked of them into one shared list, e.g. "configuration shown",
// "interactive present <operation id>", "commandLine update building".
using WindowEvents = std::shared_ptr<QStringList>;

// Stands in for both run progress windows; its name is what tells the interactive one from the
// command-line one in the events.
class RecordingPresenter final : public RunProgressPresenting
{
public:
    RecordingPresenter(QString name, WindowEvents events)
        : m_name(std::move(name))
        , m_events(std::move(events))
    { }

    void present(const RunnerOperationContext &context) override
    {
        // Only the operation id goes into the event, written without braces, so a test can compare
        // it with the id's WithoutBraces text.
        m_events->append(m_name + QStringLiteral(" present ")
                         + context.operation.id.toString(QUuid::WithoutBraces));
    }
    void update(const QUuid &,
                const RunnerActivity &activity,
                std::optional<qint32> processIdentifier,
                const std::optional<QString> &failureMessage) override
    {
        // The parts always come in the same order: name, "update", the activity's wire text, then
        // the pid and the failure only when given, e.g. "interactive update running pid 42".
        QString text = m_name + QStringLiteral(" update ") + toWireText(activity.kind());
        if (processIdentifier)
            text += QStringLiteral(" pid %1").arg(*processIdentifier);
        if (failureMessage)
            text += QStringLiteral(" failure ") + *failureMessage;
        m_events->append(text);
    }
    void dismiss() override { m_events->append(m_name + QStringLiteral(" dismiss")); }

private:
    QString m_name;
    WindowEvents m_events;
};

// Used for plain windows as well as onboarding: the WindowControlling keys get it too, because the
// builders return it where a WindowControlling is expected.
class RecordingWindow final : public OnboardingWindowControlling
{
public:
    RecordingWindow(QString name, WindowEvents events)
        : m_name(std::move(name))
        , m_events(std::move(events))
    { }
    void showWindow() override { m_events->append(m_name + QStringLiteral(" shown")); }
    void replay() override { m_events->append(m_name + QStringLiteral(" replayed")); }

private:
    QString m_name;
    WindowEvents m_events;
};

// The application's window table with every window replaced by one that records what it is
// asked and which windows were built, with what context.
struct RecordingWindows
{
    // Made once for each RecordingWindows and shared by every window built from its table, so all
    // of them append to one list in call order.
    WindowEvents events = std::make_shared<QStringList>();
    // Window names in the order they were built.
    QStringList built;
    // The context the last window was built with.
    std::optional<WindowContext> context;

    AppWindowTable table()
    {
        // Starts from the standard table, so any key not replaced below keeps its real builder.
        AppWindowTable table = AppWindowTable::standard();
        table.set(AppWindows::configuration, recorder<WindowControlling>("configuration"));
        table.set(AppWindows::onboarding, recorder<OnboardingWindowControlling>("onboarding"));
        table.set(AppWindows::settings, recorder<WindowControlling>("settings"));
        table.set(AppWindows::log, recorder<WindowControlling>("log"));
        table.set(AppWindows::runProgress, presenter("interactive"));
        table.set(AppWindows::commandLineRunProgress, presenter("commandLine"));
        return table;
    }

    // The events that start with the prefix.
    QStringList eventsStartingWith(const QString &prefix) const
    {
        // The prefix is escaped and anchored at the start, so "configuration" matches
        // "configuration shown" but not an event that only contains the word later on.
        return events->filter(QRegularExpression(u'^' + QRegularExpression::escape(prefix)));
    }

private:
    template<typename Window>
    AppWindowTable::Builder<Window> recorder(const char *name)
    {
        // Keeps name as the pointer that was passed in, a string literal at each call site. Each
        // time the builder runs, it makes a new window.
        return [this, name](const WindowContext &windowContext) {
            record(QString::fromLatin1(name), windowContext);
            return std::make_shared<RecordingWindow>(QString::fromLatin1(name), events);
        };
    }
    AppWindowTable::Builder<RunProgressPresenting> presenter(const char *name)
    {
        return [this, name](const WindowContext &windowContext) {
            record(QString::fromLatin1(name), windowContext);
            return std::make_shared<RecordingPresenter>(QString::fromLatin1(name), events);
        };
    }
    // Each build appends, so a window built twice is listed twice in built, while context keeps
    // only the latest one.
    void record(const QString &name, const WindowContext &windowContext)
    {
        built.append(name);
        context = windowContext;
    }
};
