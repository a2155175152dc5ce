#pragma once

#include <QMetaObject>
#include <QObject>
#include <QStringList>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

// Released once, when a held question gets its answer.
class AnswerGate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void released();
};

// One question a service was asked, held until the test (or the service's script) answers it.
// A question whose stop token fires answers `cancelled` on the next turn of the event loop, as
// an interrupted tool does.
template<typename T>
struct ScriptedCall
{
    QStringList arguments;
    std::optional<T> answer;
    bool wasStopped = false;
    AnswerGate gate;
    std::optional<std::stop_callback<std::function<void()>>> onStop;

    bool isPending() const { return !answer; }
    // Answers on the next turn of the event loop, never inside the caller's own call.
    void answerLater(T value)
    {
        QMetaObject::invokeMethod(
                &gate,
                [this, value = std::move(value)] { answerNow(value); },
                Qt::QueuedConnection);
    }
    void answerNow(T value)
    {
        if (answer)
            return;
        answer = std::move(value);
        Q_EMIT gate.released();
    }
};

// A service function whose answers a test scripts: `script` answers a question at once (on the
// next turn of the event loop) or, by returning none, holds it in `calls` for the test.
template<typename T>
struct ScriptedService
{
    std::function<std::optional<T>(const QStringList &arguments)> script;
    T cancelled{};
    QList<std::shared_ptr<ScriptedCall<T>>> calls;

    QCoro::Task<T> ask(QStringList arguments, std::stop_token stopToken)
    {
        auto call = std::make_shared<ScriptedCall<T>>();
        call->arguments = std::move(arguments);
        calls << call;
        if (script) {
            if (std::optional<T> value = script(call->arguments))
                call->answerLater(std::move(*value));
        }
        const std::weak_ptr<ScriptedCall<T>> weak = call;
        call->onStop.emplace(stopToken, std::function<void()>([weak, value = cancelled] {
                                 if (const auto held = weak.lock()) {
                                     held->wasStopped = true;
                                     held->answerLater(value);
                                 }
                             }));
        return wait(call);
    }

    QList<std::shared_ptr<ScriptedCall<T>>> pending() const
    {
        QList<std::shared_ptr<ScriptedCall<T>>> result;
        for (const auto &call : calls) {
            if (call->isPending())
                result << call;
        }
        return result;
    }

private:
    static QCoro::Task<T> wait(std::shared_ptr<ScriptedCall<T>> call)
    {
        if (call->isPending())
            co_await qCoro(&call->gate, &AnswerGate::released);
        T value = *call->answer;
        co_return value;
    }
};
