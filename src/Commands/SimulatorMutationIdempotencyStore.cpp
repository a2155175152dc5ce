/*
 * Keeps one record per request id so a create or clone runs at most once while its record lives.
 * The first request prepares and executes. A later request with the same id and fingerprint either
 * gets the kept response or waits for the running one, and a different fingerprint is refused.
 * Waiters are parked as coroutine handles and resumed through queued calls on the application
 * object after their answer is filled in. Kept records are bounded by maximumCompletedCount,
 * oldest first, and failures showing that nothing happened free the key instead of being kept.
 */
#include "SimulatorMutationIdempotencyStore.h"

#include "Commands/QuillstemCommandService.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace {

ServiceError keyReused()
{
    return {QStringLiteral("idempotency_key_reused"),
            QStringLiteral(
                    "That idempotency key already belongs to a different simulator request."),
            {QStringLiteral("Generate a new UUID for a different create or clone request.")}};
}

} // namespace

SimulatorMutationIdempotencyStore::SimulatorMutationIdempotencyStore(QObject *parent)
    : QObject(parent)
{ }

SimulatorMutationIdempotencyStore::~SimulatorMutationIdempotencyStore()
{
    // Every waiter of a running or kept record is answered appUnavailable, not marked as a replay;
    // answerFor puts each waiter's own ids on the empty request's response.
    const QuillstemCommandResponse shuttingDown = QuillstemCommandService::failureResponse(
            QuillstemCommandRequest{}, ServiceError::appUnavailable());
    for (const std::shared_ptr<Record> &record : std::exchange(m_records, {}))
        answerWaiters(std::exchange(record->waiters, {}), shuttingDown, false);
}

qsizetype SimulatorMutationIdempotencyStore::waiterCount(const QUuid &requestID) const
{
    // An unknown id yields a null pointer, so its count is zero.
    const std::shared_ptr<Record> record = m_records.value(requestID);
    return record ? record->waiters.size() : 0;
}

QCoro::Task<QuillstemCommandResponse> SimulatorMutationIdempotencyStore::run(
        QuillstemCommandRequest request, Prepare prepare)
{
    const SimulatorMutationFingerprint fingerprint = SimulatorMutationFingerprint::of(request);
    // An existing record, whether still running or finished, answers the request; the caller's
    // prepare closure is never called for it.
    if (const std::shared_ptr<Record> existing = m_records.value(request.id))
        co_return co_await responseFromRecord(existing, fingerprint, request);

    // Stored before the first suspension: a repeated request arriving while this one waits for
    // Xcode or simctl finds the key taken.
    auto record = std::make_shared<Record>(Record{fingerprint, std::nullopt, {}});
    m_records.insert(request.id, record);
    QPointer<SimulatorMutationIdempotencyStore> self(this);

    // The store may be destroyed while preparation waits; its destructor has then already answered
    // the waiters, so only this request's failure is returned and no member is touched.
    const std::expected<Prepared, ServiceError> prepared = co_await prepare();
    if (!self)
        co_return QuillstemCommandService::failureResponse(request, ServiceError::appUnavailable());
    if (!prepared) {
        // Nothing was created: the key is free again, and whoever waited learns the same.
        const QuillstemCommandResponse answer
                = QuillstemCommandService::failureResponse(request, prepared.error());
        forget(request.id, record);
        answerWaiters(std::exchange(record->waiters, {}), answer, false);
        co_return answer;
    }

    // Success is kept and replayed. notStarted is a plain failure that frees the key. Any other
    // error is kept as outcome-unknown, so a retry gets that answer instead of making a second
    // simulator.
    const ExecuteResult executed = co_await prepared->execute();
    QuillstemCommandResponse answer;
    bool retainsRecord = true;
    if (executed) {
        answer = *executed;
    } else if (executed.error().kind == SimulatorMutationExecutionError::Kind::notStarted) {
        answer = QuillstemCommandService::failureResponse(request, executed.error());
        retainsRecord = false;
    } else {
        answer = outcomeUnknownResponse(request, executed.error().description());
    }
    // Without the store there is no record to keep and no waiter left to answer.
    if (self)
        finish(record, request, answer, retainsRecord);
    co_return answer;
}

QCoro::Task<QuillstemCommandResponse> SimulatorMutationIdempotencyStore::responseFromRecord(
        std::shared_ptr<Record> record,
        SimulatorMutationFingerprint fingerprint,
        QuillstemCommandRequest request)
{
    // A mismatch is refused without touching the record, so the original request still completes
    // normally.
    if (record->fingerprint != fingerprint)
        co_return QuillstemCommandService::failureResponse(request, keyReused());
    if (record->response)
        co_return answerFor(request, *record->response, true);

    // The answer is shared by the waiter list and the suspension, so it outlives either. It is
    // filled before the resumption is posted, which is why it can be read without a check.
    auto answer = std::make_shared<PendingAnswer>();
    record->waiters.append(Waiter{request, answer});
    // Named, not a temporary: g++ 12 destroys a temporary awaiter of a co_await twice, which
    // here would drop the answer while its resumption is still queued.
    Suspension suspension{answer};
    co_await suspension;
    co_return *answer->response;
}

void SimulatorMutationIdempotencyStore::finish(const std::shared_ptr<Record> &record,
                                               const QuillstemCommandRequest &request,
                                               const QuillstemCommandResponse &response,
                                               bool retainsRecord)
{
    // The response is kept, and the bound applied, before any waiter resumes.
    if (retainsRecord) {
        // Waiters are marked as replays only when the outcome is kept; a freed key tells them the
        // same failure as the original.
        record->response = response;
        m_completedIDs.append(request.id);
        prune();
    } else {
        forget(request.id, record);
    }
    answerWaiters(std::exchange(record->waiters, {}), response, retainsRecord);
}

void SimulatorMutationIdempotencyStore::forget(const QUuid &requestID,
                                               const std::shared_ptr<Record> &record)
{
    // Removes the entry only if it is still this very record, so a newer record under the same id
    // survives.
    const auto found = m_records.constFind(requestID);
    if (found != m_records.cend() && *found == record)
        m_records.erase(found);
}

void SimulatorMutationIdempotencyStore::prune()
{
    // With a bound of N, the completion that makes N + 1 drops the oldest kept id, and so on until
    // N remain.
    while (m_completedIDs.size() > maximumCompletedCount) {
        const QUuid oldest = m_completedIDs.takeFirst();
        const auto found = m_records.constFind(oldest);
        // A key that is running again never loses its record here.
        if (found != m_records.cend() && (*found)->response)
            m_records.erase(found);
    }
}

void SimulatorMutationIdempotencyStore::answerWaiters(QList<Waiter> waiters,
                                                      const QuillstemCommandResponse &response,
                                                      bool marksReplay)
{
    // The answer is written before the resumption is posted, so the coroutine finds it set when it
    // resumes.
    for (Waiter &waiter : waiters) {
        waiter.answer->response = answerFor(waiter.request, response, marksReplay);
        // Posted calls run in the order they were posted: waiters resume in the order they came.
        QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [answer = waiter.answer] {
                    // Exchanging the handle leaves it empty, so a waiter resumes at most once.
                    if (const std::coroutine_handle<> handle = std::exchange(answer->handle, {}))
                        handle.resume();
                },
                Qt::QueuedConnection);
    }
}

QuillstemCommandResponse SimulatorMutationIdempotencyStore::answerFor(
        const QuillstemCommandRequest &request, QuillstemCommandResponse response, bool marksReplay)
{
    // Each requester gets its own ids on a shared response. The replay mark goes on whichever of
    // the result or the error is present.
    response.requestID = request.id;
    response.invocationID = request.invocationID;
    if (marksReplay) {
        if (response.simulatorResult)
            response.simulatorResult->idempotentReplay = true;
        if (response.error)
            response.error->idempotentReplay = true;
    }
    return response;
}

QuillstemCommandResponse SimulatorMutationIdempotencyStore::outcomeUnknownResponse(
        const QuillstemCommandRequest &request, const QString &errorDescription)
{
    // Every command other than cloneSimulator is worded as a create.
    const QString verb = request.command == QuillstemCommandName::cloneSimulator
            ? QStringLiteral("clone")
            : QStringLiteral("create");
    // The execution error's description is kept in the message, and the suggestions steer the
    // client toward listing before it retries.
    return QuillstemCommandService::failureResponse(
            request,
            ServiceError{QStringLiteral("simulator_outcome_unknown"),
                         QStringLiteral("Quillstem could not confirm whether the simulator ") + verb
                                 + QStringLiteral(" completed: ") + errorDescription,
                         {QStringLiteral("Use simulator list with the same configuration or Xcode "
                                         "and reconcile the returned UDID and name before "
                                         "retrying."),
                          QStringLiteral("Reuse this idempotency key only while the same "
                                         "Quillstem app instance remains running. After a "
                                         "restart, confirm the device is absent before using a "
                                         "new key.")}});
}
