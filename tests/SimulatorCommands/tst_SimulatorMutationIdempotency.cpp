/*
 * Tests how the simulator command handler treats a repeated request id on create and clone. Each
 * request goes through the handler over a fake simulator service. The service's mutation, listing
 * and held counts, together with the handler's mutation records, show whether simctl ran again,
 * who is waiting and which keys are kept. Requests that must stay in flight are run through start,
 * which records the answer, and finished pumps events until that answer arrives. Such tests set
 * holdsMutations or holdsListings, wait for heldCount to reach one, send the competing request,
 * then call release.
 */
#include "HandlerFixture.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using namespace SampleSimulators;

namespace {

// A request's answer once its task has finished; the task runs on while the test goes on.
struct Answer
{
    // Stays empty until the handler's task returns; finished polls has_value on it, so it is the
    // signal that the request is done.
    std::optional<QuillstemCommandResponse> response;
    // Called right after the response is stored, inside the call that finished the task.
    std::function<void()> onFinished;
};

// Returns at once with a shared Answer, so the test can send more requests while this one is held.
// The driver coroutine takes its own shared_ptr to the Answer, so the Answer outlives the test's
// copy if the driver is still running.
std::shared_ptr<Answer> start(QCoro::Task<QuillstemCommandResponse> task,
                              std::function<void()> onFinished = {})
{
    auto answer = std::make_shared<Answer>();
    answer->onFinished = std::move(onFinished);
    auto driver = [](QCoro::Task<QuillstemCommandResponse> inner,
                     std::shared_ptr<Answer> a) -> QCoro::Task<> {
        // The response is stored before onFinished runs, so the callback sees its own answer
        // filled in and can inspect other requests' answers at that exact moment.
        a->response = co_await std::move(inner);
        if (a->onFinished)
            a->onFinished();
    };
    // The driver's task handle is not kept; the Answer is the only way the result reaches the
    // test.
    auto running = driver(std::move(task), answer);
    return answer;
}

// Pumps the event loop through waitUntil until the answer holds a response and returns waitUntil's
// verdict, so callers wrap it in QVERIFY to fail on a request that never finished.
bool finished(const std::shared_ptr<Answer> &answer)
{
    return QuillstemTest::waitUntil([&] { return answer->response.has_value(); });
}

// A complete create request with both runtime and device type set; the name parameter lets the
// bound test make 129 distinct requests.
QuillstemCommandRequest creation(const QString &name = u"Ada"_s)
{
    QuillstemCommandRequest request
            = HandlerFixture::request(QuillstemCommandName::createSimulator, name);
    request.simulatorRuntimeReference = u"iOS 18.4"_s;
    request.simulatorDeviceTypeReference = u"iPhone 16"_s;
    return request;
}

// The same request sent again by another invocation of the client.
QuillstemCommandRequest again(QuillstemCommandRequest request)
{
    // Only the invocation id changes; the request id, which the handler uses as the idempotency
    // key, stays, so the handler sees the same key from a new client run.
    request.invocationID = QUuid::createUuid();
    return request;
}

// What a replay of `original` looks like to `request`.
QuillstemCommandResponse replayed(QuillstemCommandResponse original,
                                  const QuillstemCommandRequest &request)
{
    // A replay takes the asking request's ids and sets idempotentReplay on whichever of the result
    // or the error is present. Every other field stays equal, so a full QCOMPARE against this
    // proves that the stored response was returned unchanged.
    original.requestID = request.id;
    original.invocationID = request.invocationID;
    if (original.simulatorResult)
        original.simulatorResult->idempotentReplay = true;
    if (original.error)
        original.error->idempotentReplay = true;
    return original;
}

// The refusal every differing request with a used key gets, with one suggestion and no final
// value.
const QuillstemCommandFailure keyReused{
        u"idempotency_key_reused"_s,
        u"That idempotency key already belongs to a different simulator request."_s,
        {u"Generate a new UUID for a different create or clone request."_s},
        std::nullopt};

} // namespace

// One request id is one simulator: repeats are replayed or wait, other requests with the id are
// refused, keys that made nothing are forgotten, and at most 128 finished keys are remembered.
class SimulatorMutationIdempotencyTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<HandlerFixture> m_fixture;

    SimulatorCommandHandler &handler() { return *m_fixture->handler; }
    FakeSimulatorService &simulators() { return *m_fixture->simulators; }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<HandlerFixture>();
        // Saves a configuration named Phone on proUDID; the "a configuration reference" row points
        // a request at it.
        m_fixture->save(configuration(u"Phone"_s, proUDID));
    }

    void cleanup() { m_fixture.reset(); }

    void repeatAfterCompletionIsReplayed()
    {
        const QuillstemCommandRequest first = creation();
        QS_AWAIT(original, handler().createSimulator(first));
        QVERIFY(original.ok);
        QVERIFY(!original.simulatorResult->idempotentReplay);

        const QuillstemCommandRequest second = again(first);
        QS_AWAIT(replay, handler().createSimulator(second));
        // Full equality against replayed(original, second) proves that only the ids and the replay
        // mark differ from the first answer.
        QCOMPARE(replay, replayed(original, second));
        QCOMPARE(replay.message, original.message);
        QCOMPARE(replay.toJson()[u"simulatorResult"_s][u"idempotentReplay"_s], QJsonValue(true));
        QCOMPARE(simulators().mutations.size(), 1);
        // One mutation shows simctl did not run for the replay; listingCount pins the total
        // listings both calls made.
        QCOMPARE(simulators().listingCount, 2);
    }

    void repeatWhileRunningWaitsForTheResult()
    {
        // The fake holds the first create inside its mutation, so the second request arrives while
        // the first is still running.
        simulators().holdsMutations = true;
        const QuillstemCommandRequest first = creation();
        const QuillstemCommandRequest second = again(first);
        std::shared_ptr<Answer> waiting;
        std::optional<bool> waiterDoneWhenFirstFinished;
        // This callback runs inside the call that finishes the first request and records whether
        // the waiter already had its answer at that moment.
        const auto running = start(handler().createSimulator(first), [&] {
            waiterDoneWhenFirstFinished = waiting->response.has_value();
        });
        QVERIFY(QuillstemTest::waitUntil([&] { return simulators().heldCount == 1; }));
        waiting = start(handler().createSimulator(second));
        // One waiter on the first id shows the second request queued on the running record instead
        // of starting its own mutation.
        QCOMPARE(handler().mutationRecords().waiterCount(first.id), 1);
        QVERIFY(!waiting->response);

        simulators().release();
        QVERIFY(finished(running));
        QVERIFY(finished(waiting));
        // The waiter resumed from the event loop, not inside the call that finished the first.
        QCOMPARE(waiterDoneWhenFirstFinished, std::optional(false));
        QVERIFY(running->response->ok);
        QVERIFY(!running->response->simulatorResult->idempotentReplay);
        QCOMPARE(*waiting->response, replayed(*running->response, second));
        QCOMPARE(simulators().mutations.size(), 1);
        // The waiter is removed once the record completes, so a finished key keeps no waiters.
        QCOMPARE(handler().mutationRecords().waiterCount(first.id), 0);
    }

    void otherRequestWithTheKeyIsRefused_data()
    {
        QTest::addColumn<std::function<void(QuillstemCommandRequest &)>>("change");
        using Change = std::function<void(QuillstemCommandRequest &)>;
        // Each row changes exactly one thing in an otherwise identical request, and every row must
        // be refused.
        QTest::newRow("another name") << Change([](auto &r) { r.simulatorName = u"Bea"_s; });
        // A trailing space is refused, so names are compared exactly, without trimming.
        QTest::newRow("the name with a trailing space")
                << Change([](auto &r) { r.simulatorName = u"Ada "_s; });
        QTest::newRow("another runtime reference")
                << Change([](auto &r) { r.simulatorRuntimeReference = ios184; });
        // An empty string differs from an absent reference, so the presence of the optional counts
        // in the comparison.
        QTest::newRow("an empty Xcode reference instead of none")
                << Change([](auto &r) { r.xcodeReference = QString(); });
        QTest::newRow("a configuration reference")
                << Change([](auto &r) { r.configurationReference = u"Phone"_s; });
        // Turns the request into a clone of proUDID under the same key, so one key cannot serve
        // two different commands.
        QTest::newRow("cloning after creating") << Change([](auto &r) {
            r.command = QuillstemCommandName::cloneSimulator;
            r.simulatorRuntimeReference.reset();
            r.simulatorDeviceTypeReference.reset();
            r.simulatorSourceIdentifier = proUDID;
        });
    }

    void otherRequestWithTheKeyIsRefused()
    {
        QFETCH(std::function<void(QuillstemCommandRequest &)>, change);
        const QuillstemCommandRequest first = creation();
        QS_AWAIT(original, handler().createSimulator(first));
        QVERIFY(original.ok);

        QuillstemCommandRequest other = again(first);
        change(other);
        // Goes through handle rather than createSimulator, so the clone row reaches the clone
        // path.
        QS_AWAIT(refusal, handler().handle(other));
        QVERIFY_EXPECTED(refusal);
        QCOMPARE(*refusal,
                 QuillstemCommandResponse::failure(other.id, other.invocationID, keyReused));
        // A refusal is not a replay, so its error JSON carries no idempotentReplay key at all.
        QVERIFY(!refusal->toJson()[u"error"_s].toObject().contains(u"idempotentReplay"_s));
        QCOMPARE(simulators().mutations.size(), 1);

        // The record is untouched: the first request is still replayed.
        const QuillstemCommandRequest third = again(first);
        QS_AWAIT(replay, handler().createSimulator(third));
        QCOMPARE(replay, replayed(original, third));
    }

    // A differing request is refused at once while the first is still held; it never joins the
    // waiters.
    void otherRequestWhileRunningIsRefusedAtOnce()
    {
        simulators().holdsMutations = true;
        const QuillstemCommandRequest first = creation();
        const auto running = start(handler().createSimulator(first));
        QVERIFY(QuillstemTest::waitUntil([&] { return simulators().heldCount == 1; }));

        QuillstemCommandRequest other = again(first);
        other.simulatorName = u"Bea"_s;
        QS_AWAIT(refusal, handler().createSimulator(other));
        QCOMPARE(refusal.error, std::optional(keyReused));
        QCOMPARE(handler().mutationRecords().waiterCount(first.id), 0);

        simulators().release();
        QVERIFY(finished(running));
        QVERIFY(running->response->ok);
    }

    // A failure while resolving the runtime, before any mutation, drops the record. The same key
    // can then run a corrected request as a fresh, non-replayed creation.
    void failedPreparationForgetsTheKey()
    {
        QuillstemCommandRequest first = creation();
        first.simulatorRuntimeReference = u"iOS 99"_s;
        QS_AWAIT(failure, handler().createSimulator(first));
        QCOMPARE(failure.error->code, u"simulator_runtime_not_found"_s);
        QVERIFY(!failure.error->idempotentReplay);
        QVERIFY(!handler().mutationRecords().hasRecord(first.id));

        QuillstemCommandRequest corrected = again(first);
        corrected.simulatorRuntimeReference = u"iOS 18.4"_s;
        QS_AWAIT(success, handler().createSimulator(corrected));
        QVERIFY(success.ok);
        QVERIFY(!success.simulatorResult->idempotentReplay);
        // One mutation in all: the failed attempt made none.
        QCOMPARE(simulators().mutations.size(), 1);
    }

    void failedPreparationAnswersItsWaiters()
    {
        // Holds the first request at its catalog listing, before any mutation, and gives it an
        // unknown device type so that preparation fails.
        simulators().holdsListings = true;
        QuillstemCommandRequest first = creation();
        first.simulatorDeviceTypeReference = u"Razr"_s;
        const QuillstemCommandRequest second = again(first);
        const auto running = start(handler().createSimulator(first));
        QVERIFY(QuillstemTest::waitUntil([&] { return simulators().heldCount == 1; }));
        const auto waiting = start(handler().createSimulator(second));
        QCOMPARE(handler().mutationRecords().waiterCount(first.id), 1);

        // Cleared before release so no later listing is held.
        simulators().holdsListings = false;
        simulators().release();
        QVERIFY(finished(running));
        QVERIFY(finished(waiting));
        QCOMPARE(running->response->error->code, u"simulator_device_type_not_found"_s);
        // The waiter gets the first request's failure with its own ids and no replay mark, because
        // a forgotten key has nothing to replay.
        QuillstemCommandResponse expected = *running->response;
        expected.requestID = second.id;
        expected.invocationID = second.invocationID;
        QCOMPARE(*waiting->response, expected);
        QVERIFY(!waiting->response->error->idempotentReplay);
        QVERIFY(!handler().mutationRecords().hasRecord(first.id));
        QVERIFY(simulators().mutations.isEmpty());
    }

    void uncertainOutcomeIsKeptAndReplayed_data()
    {
        QTest::addColumn<QuillstemCommandName>("command");
        QTest::addColumn<QString>("verb");
        QTest::newRow("create") << QuillstemCommandName::createSimulator << u"create"_s;
        QTest::newRow("clone") << QuillstemCommandName::cloneSimulator << u"clone"_s;
    }

    // When the fake reports that the outcome is unknown, the key is kept as completed. A retry
    // with it replays the uncertain error even after the fake would succeed, and only a new
    // request id runs simctl again.
    void uncertainOutcomeIsKeptAndReplayed()
    {
        QFETCH(QuillstemCommandName, command);
        QFETCH(QString, verb);
        const auto underlying
                = SimulatorServiceError::missingDeviceIdentifier(verb + u" operation"_s);
        simulators().mutationError = SimulatorMutationExecutionError::outcomeUnknown(underlying);
        QuillstemCommandRequest first = HandlerFixture::request(command, u"Maybe"_s);
        // Only create takes a runtime reference; the clone row leaves it unset.
        if (command == QuillstemCommandName::createSimulator)
            first.simulatorRuntimeReference = ios184;

        QS_AWAIT(uncertain, handler().handle(first));
        QVERIFY_EXPECTED(uncertain);
        const QuillstemCommandFailure expected{
                u"simulator_outcome_unknown"_s,
                u"Quillstem could not confirm whether the simulator "_s + verb + u" completed: "_s
                        + underlying.description(),
                {u"Use simulator list with the same configuration or Xcode and reconcile the "
                 u"returned UDID and name before retrying."_s,
                 u"Reuse this idempotency key only while the same Quillstem app instance remains "
                 u"running. After a restart, confirm the device is absent before using a new key."_s},
                std::nullopt};
        QCOMPARE(uncertain->error, std::optional(expected));
        // The message ends with the underlying error's own text, which is appended after the verb.
        QVERIFY(uncertain->error->message.endsWith(u"identifier."_s));
        QCOMPARE(handler().mutationRecords().completedRequestIDs(), QList<QUuid>{first.id});

        simulators().mutationError.reset();
        const QuillstemCommandRequest retry = again(first);
        QS_AWAIT(replay, handler().handle(retry));
        QVERIFY_EXPECTED(replay);
        QCOMPARE(*replay, replayed(*uncertain, retry));
        QCOMPARE(replay->toJson()[u"error"_s][u"idempotentReplay"_s], QJsonValue(true));
        // Still one mutation: the fake counts the uncertain attempt, and the replay adds none.
        QCOMPARE(simulators().mutations.size(), 1);

        QuillstemCommandRequest fresh = first;
        // Same fields under a new key, so nothing is replayed and a second mutation runs.
        fresh.id = QUuid::createUuid();
        QS_AWAIT(rerun, handler().handle(fresh));
        QVERIFY_EXPECTED(rerun);
        QVERIFY(rerun->ok);
        QCOMPARE(simulators().mutations.size(), 2);
    }

    // simctl never started: nothing was made, so the key is free and waiters get no replay mark.
    void notStartedForgetsTheKey()
    {
        const CommandRunnerError launch
                = CommandRunnerError::unableToLaunch(Command{}, u"No such file or directory"_s);
        // The fake reports that simctl could not launch at all, which the handler treats as
        // nothing made.
        simulators().mutationError = SimulatorMutationExecutionError::notStarted(launch);
        simulators().holdsMutations = true;
        const QuillstemCommandRequest first = creation();
        const QuillstemCommandRequest second = again(first);
        const auto running = start(handler().createSimulator(first));
        QVERIFY(QuillstemTest::waitUntil([&] { return simulators().heldCount == 1; }));
        const auto waiting = start(handler().createSimulator(second));
        // Cleared before release so the retry below is not held.
        simulators().holdsMutations = false;
        simulators().release();
        QVERIFY(finished(running));
        QVERIFY(finished(waiting));

        // A launch failure becomes command_failed with the runner's description and no
        // suggestions.
        const QuillstemCommandFailure failure{
                u"command_failed"_s, launch.description(), {}, std::nullopt};
        QCOMPARE(running->response->error, std::optional(failure));
        QCOMPARE(waiting->response->error, std::optional(failure));
        QCOMPARE(waiting->response->requestID, second.id);
        QCOMPARE(waiting->response->invocationID, second.invocationID);
        QVERIFY(!handler().mutationRecords().hasRecord(first.id));
        // Neither a running nor a completed record remains for the key.
        QVERIFY(handler().mutationRecords().completedRequestIDs().isEmpty());

        simulators().mutationError.reset();
        QS_AWAIT(retried, handler().createSimulator(again(first)));
        QVERIFY(retried.ok);
        QVERIFY(!retried.simulatorResult->idempotentReplay);
        // Two mutations: the fake counted the attempt that never started, and the retry counts as
        // well.
        QCOMPARE(simulators().mutations.size(), 2);
    }

    // Completed keys are kept oldest first and capped at 128. After 129 creations the first key is
    // dropped, so index 1 becomes the oldest. Reusing the dropped key runs simctl again, 129 + 1 =
    // 130 mutations, while index 2 is still replayed without a new mutation.
    void the129thKeyForgetsTheOldest()
    {
        QList<QuillstemCommandRequest> requests;
        for (int index = 0; index < 129; ++index) {
            requests.append(creation(u"Sim %1"_s.arg(index)));
            QS_AWAIT(made, handler().createSimulator(requests.last()));
            QVERIFY(made.ok);
        }
        const QList<QUuid> completed = handler().mutationRecords().completedRequestIDs();
        QCOMPARE(completed.size(), 128);
        QCOMPARE(completed.first(), requests.at(1).id);
        QCOMPARE(completed.last(), requests.last().id);
        QVERIFY(!handler().mutationRecords().hasRecord(requests.first().id));

        QS_AWAIT(runsAgain, handler().createSimulator(again(requests.first())));
        QVERIFY(!runsAgain.simulatorResult->idempotentReplay);
        QCOMPARE(simulators().mutations.size(), 130);
        QS_AWAIT(stillKept, handler().createSimulator(again(requests.at(2))));
        QVERIFY(stillKept.simulatorResult->idempotentReplay);
        QCOMPARE(simulators().mutations.size(), 130);
    }

    // A running record does not count toward the 128 completed keys. After 130 quick creations
    // fill the list, the slow key is still present with its waiter. Once released, it joins the
    // list as the newest entry.
    void runningKeyOutlivesTheBound()
    {
        simulators().holdsMutations = true;
        const QuillstemCommandRequest slow = creation(u"Slow"_s);
        const auto running = start(handler().createSimulator(slow));
        QVERIFY(QuillstemTest::waitUntil([&] { return simulators().heldCount == 1; }));
        const auto waiting = start(handler().createSimulator(again(slow)));
        // Cleared so the 130 quick creations run straight through; only the already held call
        // stays held.
        simulators().holdsMutations = false;

        for (int index = 0; index < 130; ++index) {
            QS_AWAIT(made, handler().createSimulator(creation(u"Quick %1"_s.arg(index))));
            QVERIFY(made.ok);
        }
        QCOMPARE(handler().mutationRecords().completedRequestIDs().size(), 128);
        QVERIFY(handler().mutationRecords().hasRecord(slow.id));
        QCOMPARE(handler().mutationRecords().waiterCount(slow.id), 1);

        simulators().release();
        QVERIFY(finished(running));
        QVERIFY(finished(waiting));
        QVERIFY(waiting->response->simulatorResult->idempotentReplay);
        QCOMPARE(handler().mutationRecords().completedRequestIDs().last(), slow.id);
    }

    void waitersHearOfAShutdown()
    {
        simulators().holdsMutations = true;
        const QuillstemCommandRequest first = creation();
        const QuillstemCommandRequest second = again(first);
        const auto running = start(handler().createSimulator(first));
        QVERIFY(QuillstemTest::waitUntil([&] { return simulators().heldCount == 1; }));
        const auto waiting = start(handler().createSimulator(second));

        // Destroying the handler answers its waiters at once with app_unavailable while the held
        // mutation is still pending.
        m_fixture->handler.reset();
        QVERIFY(finished(waiting));
        QCOMPARE(*waiting->response,
                 QuillstemCommandResponse::failure(second.id,
                                                   second.invocationID,
                                                   {u"app_unavailable"_s,
                                                    u"Quillstem is shutting down."_s,
                                                    {},
                                                    std::nullopt}));

        // simctl went on and made the simulator: its own request still hears so.
        simulators().release();
        QVERIFY(finished(running));
        QVERIFY(running->response->ok);
        // The held mutation still reports success after its handler was destroyed, with
        // catalogRefreshed false.
        QVERIFY(!running->response->simulatorResult->catalogRefreshed);
    }
};

// Registers the test class with the shared test main.
QS_REGISTER_TEST(SimulatorMutationIdempotencyTest);
#include "tst_SimulatorMutationIdempotency.moc"
