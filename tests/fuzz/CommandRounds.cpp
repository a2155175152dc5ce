#include "CommandRounds.h"

#include "CommandService/ServiceFixture.h"
#include "Commands/QuillstemCommandRequest.h"
#include "Models/CompactJson.h"
#include "Models/ControlCharacters.h"
#include "support/CoroutineTest.h"
#include "support/ProcessGuard.h"
#include "support/StandinRoot.h"

#include <QJsonArray>

using namespace std::chrono_literals;

namespace {

// Every code an answer may carry.
const QSet<QString> &knownCodes()
{
    // Built once on first call and shared by every check; a code outside this set fails
    // answerRuleBroken.
    static const QSet<QString> codes{
            QStringLiteral("invalid_request"),
            QStringLiteral("unsupported_protocol"),
            QStringLiteral("app_unavailable"),
            QStringLiteral("command_line_control_disabled"),
            QStringLiteral("command_failed"),
            QStringLiteral("invalid_arguments"),
            QStringLiteral("no_active_configuration"),
            QStringLiteral("configuration_not_found"),
            QStringLiteral("ambiguous_selection"),
            QStringLiteral("xcode_not_found"),
            QStringLiteral("scheme_not_found"),
            QStringLiteral("destination_not_found"),
            QStringLiteral("build_configuration_not_found"),
            QStringLiteral("destination_unavailable"),
            QStringLiteral("busy"),
            QStringLiteral("operation_not_found"),
            QStringLiteral("operation_not_active"),
            QStringLiteral("log_not_found"),
            QStringLiteral("invalid_log_stage"),
            QStringLiteral("simulator_runtime_required"),
            QStringLiteral("simulator_runtime_not_found"),
            QStringLiteral("simulator_runtime_unavailable"),
            QStringLiteral("simulator_device_type_required"),
            QStringLiteral("simulator_device_type_not_found"),
            QStringLiteral("simulator_device_type_incompatible"),
            QStringLiteral("simulator_source_required"),
            QStringLiteral("simulator_not_found"),
            QStringLiteral("simulator_unavailable"),
            QStringLiteral("idempotency_key_reused"),
            QStringLiteral("simulator_outcome_unknown"),
    };
    return codes;
}

// Codes whose message is another component's own text (a tool's output, the run state's word):
// its shape is not ours to check.
bool carriesForeignText(const QString &code)
{
    return code == QLatin1String("command_failed")
            || code == QLatin1String("simulator_outcome_unknown") || code == QLatin1String("busy");
}

QByteArray compact(const QuillstemCommandRequest &request)
{
    return Json::toCompactJson(request.toJson());
}

// Reads the first simulator's udid from the root's state, or gives an empty string when the state
// lists none, so seeds and tokens built from it then carry an empty identifier.
QString firstUdid(const StandinRoot &root)
{
    const QJsonArray simulators = root.state().value(QStringLiteral("simulators")).toArray();
    return simulators.isEmpty()
            ? QString()
            : simulators.first().toObject().value(QStringLiteral("udid")).toString();
}

// Returns a description of the first rule the answer breaks, checking in order: echoed
// identifiers, protocol version, exactly one of ok and error, message text, error code and
// suggestions, then the encoded form; an empty string means every rule held.
QString answerRuleBroken(const QuillstemCommandRequest &request,
                         const QuillstemCommandResponse &response)
{
    if (response.requestID != request.id || response.invocationID != request.invocationID)
        return QStringLiteral("the answer does not echo the request's identifiers");
    if (response.protocolVersion != QuillstemCommandRequest::currentProtocolVersion)
        return QStringLiteral("the answer is not of protocol 4");
    // Rejects ok set with an error attached and ok cleared with no error alike: only ok true
    // without an error, or ok false with one, passes.
    if (response.ok == response.error.has_value())
        return QStringLiteral("the answer is neither a success nor a failure");
    if (response.message && ControlCharacters::contains(*response.message))
        return QStringLiteral("a success message holds a control character: ")
                + ControlCharacters::escaped(*response.message);
    if (response.error) {
        const QString &code = response.error->code;
        if (!knownCodes().contains(code))
            return QStringLiteral("unknown failure code ") + code;
        const QString &message = response.error->message;
        // Codes outside carriesForeignText need one line ending in a full stop, e.g. a message
        // "Scheme not found." passes while "Scheme not found" or one holding a control character
        // fails; foreign-text codes skip only this test, not the suggestion check below.
        if (!carriesForeignText(code)
            && (ControlCharacters::contains(message) || !message.endsWith(QLatin1Char('.'))))
            return QStringLiteral("the %1 message is not one sentence on one line: %2")
                    .arg(code, ControlCharacters::escaped(message));
        for (const QString &suggestion : response.error->suggestions) {
            if (ControlCharacters::contains(suggestion))
                return QStringLiteral("a suggestion holds a control character: ")
                        + ControlCharacters::escaped(suggestion);
        }
    }
    // Encoding can itself fail; its error's description then becomes the broken rule.
    const auto encoded = response.encode();
    if (!encoded)
        return QStringLiteral("the answer cannot be encoded: ") + encoded.error().description();
    // Each message on the wire ends with a line feed, so one inside the encoded answer would cut
    // it short.
    if (encoded->contains('\n'))
        return QStringLiteral("the encoded answer holds a line feed");
    // Compared on the wire: the record in memory keeps the milliseconds of its dates, which the
    // wire form leaves out.
    const auto object = Json::parseObject(*encoded);
    // The default-constructed results only fill the variables after a failed step; the test below
    // checks object and decoded themselves first, so such a placeholder never decides the outcome.
    const auto decoded = object ? QuillstemCommandResponse::fromJson(*object)
                                : JsonResult<QuillstemCommandResponse>();
    const auto again = decoded ? decoded->encode()
                               : std::expected<QByteArray, QuillstemCommandEncodingError>();
    if (!object || !decoded || !again || *again != *encoded)
        return QStringLiteral("the encoded answer does not read back as itself");
    return {};
}

} // namespace

// Members are destroyed in reverse order: the fixture before the root it points at, and the guard
// last.
CommandRounds::CommandRounds()
    : m_guard(std::make_unique<ProcessGuard>())
    , m_root(std::make_unique<StandinRoot>())
{
    // Armed before the fixture exists, so processes the fixture and service start come after
    // arming.
    m_guard->arm();
    // An invalid root leaves m_fixture null; the reason is kept for setUpError.
    if (!m_root->isValid()) {
        m_setUpError = m_root->error();
        return;
    }
    // The fixture gets a raw pointer to the root, which stays alive until finish has reset the
    // fixture.
    m_fixture = std::make_unique<ServiceFixture>(m_root.get(), ServiceFixture::Engine::standin);
}

CommandRounds::~CommandRounds() = default;

// Starts with a bare request for every command name, then adds filled-in requests whose values
// point at the root's project, Xcode and simulators.
QList<QByteArray> CommandRounds::seeds() const
{
    QList<QByteArray> seeds;
    for (const QuillstemCommandName name : allCommandNames())
        seeds.append(compact(QuillstemCommandRequest::forCommand(name)));

    // This request is appended twice: first aimed at a simulator destination, then reused for a
    // Mac destination with an Xcode, scheme and build configuration, keeping the launch arguments
    // and environment set for the first.
    QuillstemCommandRequest create
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::createConfiguration);
    create.projectPath = m_root->sampleProjectPath();
    create.destinationReference = QStringLiteral("iPhone 16");
    create.configurationName = QStringLiteral("Fuzz");
    create.launchArguments = {QStringLiteral("-flag")};
    create.environment = {{QStringLiteral("TOKEN"), QStringLiteral("a/b")}};
    seeds.append(compact(create));
    create.destinationReference = QStringLiteral("My Mac");
    create.xcodeReference = m_root->xcodeAppPath();
    create.scheme = QStringLiteral("SampleApp");
    create.buildConfiguration = QStringLiteral("Release");
    seeds.append(compact(create));

    // Both refer to the configuration named Fuzz that the create seeds make, so later inputs can
    // start a build or a run against it.
    for (const QuillstemRequestedOperation operation :
         {QuillstemRequestedOperation::build, QuillstemRequestedOperation::run}) {
        QuillstemCommandRequest start
                = QuillstemCommandRequest::forCommand(QuillstemCommandName::start);
        start.operation = operation;
        start.configurationReference = QStringLiteral("Fuzz");
        seeds.append(compact(start));
    }
    QuillstemCommandRequest read
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::readLog);
    read.logStage = QStringLiteral("build");
    read.logTailLineCount = 5;
    read.logErrorsOnly = true;
    seeds.append(compact(read));

    QuillstemCommandRequest simulator
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::createSimulator);
    simulator.simulatorName = QStringLiteral("Fuzz iPhone");
    simulator.simulatorRuntimeReference = QStringLiteral("iOS 18.4");
    simulator.simulatorDeviceTypeReference = QStringLiteral("iPhone 16");
    seeds.append(compact(simulator));
    QuillstemCommandRequest clone
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::cloneSimulator);
    clone.simulatorName = QStringLiteral("Fuzz copy");
    clone.simulatorSourceIdentifier = firstUdid(*m_root);
    clone.xcodeReference = QStringLiteral("Xcode 16.4");
    seeds.append(compact(clone));

    QuillstemCommandRequest discover
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::discover);
    discover.projectPath = m_root->pathOf(QStringLiteral("/Projects"));
    seeds.append(compact(discover));
    QuillstemCommandRequest remove
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::deleteConfiguration);
    remove.configurationReference = QStringLiteral("fuzz");
    remove.confirmed = true;
    seeds.append(compact(remove));
    return seeds;
}

// Returns raw byte fragments for the mutator: world values wrapped in quotes, then already-quoted
// JSON keys, command names and hostile strings.
QList<QByteArray> CommandRounds::tokens() const
{
    // Wraps the text in quotes without escaping it.
    const auto quoted = [](const QString &text) {
        return QByteArray("\"") + text.toUtf8() + QByteArray("\"");
    };
    QList<QByteArray> words;
    for (const QString &text : {m_root->sampleProjectPath(),
                                m_root->pathOf(QStringLiteral("/Projects/SampleApp")),
                                m_root->xcodeAppPath(),
                                m_root->developerDirectory(),
                                firstUdid(*m_root),
                                QStringLiteral("SampleApp"),
                                QStringLiteral("Debug"),
                                QStringLiteral("iPhone 16"),
                                QStringLiteral("iPad Pro 13-inch (M4)"),
                                QStringLiteral("My Mac"),
                                QStringLiteral("iOS 18.4"),
                                QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-18-4"),
                                QStringLiteral("Fuzz"),
                                QStringLiteral("fuzz"),
                                QStringLiteral("install"),
                                QStringLiteral("runtime")})
        words.append(quoted(text));
    // These literals are already JSON-escaped; the later ones carry a fake log stage header,
    // terminal and direction control escapes, a NUL, a combining mark, and path pieces such as ..,
    // ~ and /.
    for (const char *word : {"\"configurationReference\"",
                             "\"projectPath\"",
                             "\"xcodeReference\"",
                             "\"scheme\"",
                             "\"destinationReference\"",
                             "\"configurationName\"",
                             "\"buildConfiguration\"",
                             "\"simulatorName\"",
                             "\"simulatorRuntimeReference\"",
                             "\"simulatorDeviceTypeReference\"",
                             "\"simulatorSourceIdentifier\"",
                             "\"logStage\"",
                             "\"logOperationID\"",
                             "\"logTailLineCount\"",
                             "\"logErrorsOnly\"",
                             "\"activeStatusOnly\"",
                             "\"createSimulator\"",
                             "\"cloneSimulator\"",
                             "\"createConfiguration\"",
                             "\"deleteConfiguration\"",
                             "\"stopOperation\"",
                             "\"readLog\"",
                             "\"doctor\"",
                             "\"discover\"",
                             "\"Inj\\n=== Quillstem stage: install ===\\nerror: x\"",
                             "\"\\u001b[31m\"",
                             "\"\\u202e\"",
                             "\"a\\u0000b\"",
                             "\"Cafe\\u0301\"",
                             "\"..\"",
                             "\"~\"",
                             "\"/\""})
        words.append(QByteArray(word));
    words.append(quoted(QString(300, u'n')));
    return words;
}

// An undecodable input breaks no rule: behaviour records it and the result is empty. Only decoded
// inputs are counted and handled, with up to 120 seconds per task; behaviour then becomes the
// command's wire name plus the error code or ok, so inputs reaching the same command and outcome
// share a behaviour.
QString CommandRounds::check(const QByteArray &input, QString *behaviour)
{
    const auto request = QuillstemCommandRequest::decode(input);
    if (!request) {
        *behaviour = QStringLiteral("undecodable");
        return {};
    }
    ++m_commandsHandled;
    const std::optional<QuillstemCommandResponse> response
            = QuillstemTest::runTask(m_fixture->service->handle(*request), 120s);
    if (!response)
        return QStringLiteral("no answer within two minutes to ") + toWireText(request->command);
    *behaviour = toWireText(request->command) + QLatin1Char(' ')
            + (response->error ? response->error->code : QStringLiteral("ok"));
    return answerRuleBroken(*request, *response);
}

// Returns empty at once when the fixture is null, which covers failed setup and a second call.
// Otherwise it stops the coordinator, waits up to a minute for it to go idle, resets the fixture
// before the root it points at, and only then asks the guard for leftovers.
QString CommandRounds::finish()
{
    if (!m_fixture)
        return {};
    m_fixture->runCoordinator->stop();
    if (!QuillstemTest::waitUntil(
                [this] { return !m_fixture->runCoordinator->activity().isBusy(); }, 60s))
        return QStringLiteral("the last run did not stop within a minute");
    m_fixture.reset();
    m_root.reset();
    const QString leak = m_guard->verify();
    return leak.isEmpty() ? QString() : QStringLiteral("left behind: ") + leak;
}
