#pragma once

#include "Commands/QuillstemCommandRequest.h"
#include "Commands/QuillstemCommandResponse.h"
#include "Commands/ServiceError.h"
#include "Commands/SimulatorMutationFingerprint.h"
#include "Services/SimulatorMutationExecutionError.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

// Makes creating and cloning simulators safe to repeat: the request id is an idempotency key, and
// running simctl twice for one key would make a second simulator. For each key the store
// remembers, in memory and for this process only, the request's fingerprint and, once known, the
// final response. The same key with the same fingerprint is answered from that response (marked
// as a replay) or waits for the request that is still running; with another fingerprint it is
// refused. A key whose mutation certainly never started (a failed preparation, simctl never
// launched) is forgotten, so the client may retry with it; an uncertain outcome is kept and
// replayed. The 128 most recently completed keys are kept, plus the running ones. Main thread.
class SimulatorMutationIdempotencyStore : public QObject
{
    Q_OBJECT

public:
    using ExecuteResult = std::expected<QuillstemCommandResponse, SimulatorMutationExecutionError>;
    // Runs simctl and builds the success; its errors say whether simctl was started.
    using Execute = std::function<QCoro::Task<ExecuteResult>()>;
    // What a successful prepare step hands on. (A bare std::function inside the expected of a
    // task trips g++ 12 over std::expected's comparison operators.)
    struct Prepared
    {
        Execute execute;
    };
    // Checks and resolves the request without changing any simulator; gives the execute step.
    using Prepare = std::function<QCoro::Task<std::expected<Prepared, ServiceError>>()>;

    static constexpr qsizetype maximumCompletedCount = 128;

    explicit SimulatorMutationIdempotencyStore(QObject *parent = nullptr);
    // Every request still waiting is answered that the application is shutting down.
    ~SimulatorMutationIdempotencyStore() override;

    // Never fails: every outcome is a response for this request's identifiers.
    QCoro::Task<QuillstemCommandResponse> run(QuillstemCommandRequest request, Prepare prepare);

    // Keys whose response is kept, oldest first.
    QList<QUuid> completedRequestIDs() const { return m_completedIDs; }
    bool hasRecord(const QUuid &requestID) const { return m_records.contains(requestID); }
    // Requests with this key waiting for the one that runs.
    qsizetype waiterCount(const QUuid &requestID) const;

    // simctl was started and then failed: the simulator may exist.
    static QuillstemCommandResponse outcomeUnknownResponse(const QuillstemCommandRequest &request,
                                                           const QString &errorDescription);

private:
    // One answer to one waiting request, delivered once from the event loop.
    struct PendingAnswer
    {
        std::optional<QuillstemCommandResponse> response;
        std::coroutine_handle<> handle;
    };

    struct Suspension
    {
        std::shared_ptr<PendingAnswer> answer;
        bool await_ready() const noexcept { return answer->response.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { answer->handle = handle; }
        void await_resume() const noexcept { }
    };

    struct Waiter
    {
        QuillstemCommandRequest request;
        std::shared_ptr<PendingAnswer> answer;
    };

    // Compared by identity: a key forgotten and used again gets a new record.
    struct Record
    {
        SimulatorMutationFingerprint fingerprint;
        // Absent while the mutation runs; once present, what every replay repeats.
        std::optional<QuillstemCommandResponse> response;
        QList<Waiter> waiters;
    };

    QCoro::Task<QuillstemCommandResponse> responseFromRecord(
            std::shared_ptr<Record> record,
            SimulatorMutationFingerprint fingerprint,
            QuillstemCommandRequest request);
    void finish(const std::shared_ptr<Record> &record,
                const QuillstemCommandRequest &request,
                const QuillstemCommandResponse &response,
                bool retainsRecord);
    void forget(const QUuid &requestID, const std::shared_ptr<Record> &record);
    void prune();

    // Each waiter gets the response with its own identifiers, resumed through the event loop so
    // that it never runs inside the call that finished the record.
    static void answerWaiters(QList<Waiter> waiters,
                              const QuillstemCommandResponse &response,
                              bool marksReplay);
    static QuillstemCommandResponse answerFor(const QuillstemCommandRequest &request,
                                              QuillstemCommandResponse response,
                                              bool marksReplay);

    QHash<QUuid, std::shared_ptr<Record>> m_records;
    QList<QUuid> m_completedIDs;
};
