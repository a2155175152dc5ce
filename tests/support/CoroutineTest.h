#pragma once

#include "support/TestBounds.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

// Runs a coroutine to its end on the test's event loop. A watchdog ends the wait instead of
// letting a hung task hang the whole test run: the caller sees nullopt (or false) and fails.
// Every timeout here catches a hang, so it grows with the build (TestBounds.h).
// The task's state is shared, so a task that finishes after the watchdog fired writes into
// memory that is still alive.
namespace QuillstemTest {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds defaultTaskTimeout = 20s;

template<typename T>
std::optional<T> runTask(QCoro::Task<T> task,
                         std::chrono::milliseconds timeout = defaultTaskTimeout)
{
    struct State
    {
        std::optional<T> result;
        QEventLoop loop;
    };
    auto state = std::make_shared<State>();
    auto driver = [](QCoro::Task<T> inner, std::shared_ptr<State> s) -> QCoro::Task<> {
        s->result.emplace(co_await std::move(inner));
        s->loop.quit();
    };
    auto running = driver(std::move(task), state);
    if (!state->result) {
        QTimer::singleShot(hangBound(timeout), &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    return std::move(state->result);
}

inline bool runTask(QCoro::Task<> task, std::chrono::milliseconds timeout = defaultTaskTimeout)
{
    struct State
    {
        bool finished = false;
        QEventLoop loop;
    };
    auto state = std::make_shared<State>();
    auto driver = [](QCoro::Task<> inner, std::shared_ptr<State> s) -> QCoro::Task<> {
        co_await std::move(inner);
        s->finished = true;
        s->loop.quit();
    };
    auto running = driver(std::move(task), state);
    if (!state->finished) {
        QTimer::singleShot(hangBound(timeout), &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    return state->finished;
}

// Waits until the predicate holds, processing events; false when the timeout passed first.
template<typename Predicate>
bool waitUntil(Predicate predicate, std::chrono::milliseconds timeout = defaultTaskTimeout)
{
    return QTest::qWaitFor(predicate, static_cast<int>(hangBound(timeout).count()));
}

// Waits until `done` holds for as long as `progress` (a count of what is done so far) keeps
// changing: a set-up step that goes as fast as the machine lets it (a shell starting hundreds of
// processes) fails only once it has stood still for `stall`, never for having taken long.
template<typename Done, typename Progress>
bool waitWhileProgressing(Done done,
                          Progress progress,
                          std::chrono::milliseconds stall = defaultTaskTimeout)
{
    for (;;) {
        const auto before = progress();
        if (!waitUntil([&] { return done() || progress() != before; }, stall))
            return false;
        if (done())
            return true;
    }
}

} // namespace QuillstemTest

// Fails the test with the error's own description when an expected holds an error.
#define QVERIFY_EXPECTED(expression) \
    do { \
        const auto &qs_expected_ = (expression); \
        if (!qs_expected_.has_value()) { \
            QFAIL(qPrintable(QStringLiteral("%1 failed: %2") \
                                     .arg(QString::fromLatin1(#expression), \
                                          qs_expected_.error().description()))); \
        } \
    } while (false)

// Runs a task with the watchdog and binds its value, failing the test when it hangs.
#define QS_AWAIT(variable, task) \
    auto variable##_optional_ = ::QuillstemTest::runTask(task); \
    QVERIFY2(variable##_optional_.has_value(), "the task did not finish in time"); \
    auto variable = std::move(*variable##_optional_)
