// Feeds mutated messages to request decoding and to the server's answer for messages it cannot
// use, and checks what must hold for every input: nothing crashes (the sanitizers watch memory
// and undefined behaviour), a decoded request writes and reads back as itself, the metadata of a
// decodable request agrees with it, and every failure answer is a well-formed failure that
// encodes and reads back unchanged. With --commands every decodable input is handled as a whole
// command instead, against a stand-in root (see CommandRounds). An input that breaks a rule is
// written to the crash folder and ends the run.
//
//   fuzz_CommandRequest [--commands] [--seconds N] [--runs N] [--seed N] [--crashes DIR]
//   [corpus files or folders...]
//
// With --socket [--clients N] the same inputs go through a running command server instead:
// several client threads write them over the socket in random pieces (see SocketFuzzing.h).

#include "CommandRounds.h"
#include "Commands/QuillstemCommandRequest.h"
#include "Commands/QuillstemCommandRequestMetadata.h"
#include "Platform/ChildReaper.h"
#include "ProtocolMutator.h"
#include "SocketFuzzing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Settings read from the command line. runs of -1 means no limit on mutated inputs. clients is
// used only in socket mode. corpusPaths gathers every argument that is not a known option.
struct Options
{
    double seconds = 60;
    qint64 runs = -1;
    std::uint64_t seed = 20260301;
    QString crashFolder;
    QStringList corpusPaths;
    bool commands = false;
    bool socket = false;
    int clients = 6;
};

// Starts at index 1 to skip the program name. An option that takes a value consumes the next
// argument as well. If the value is missing it is an empty string, which converts to 0:
// "--seconds" given last gives seconds 0, so the mutation loop never runs. An unknown flag ends up
// as a corpus path.
Options parseOptions(const QStringList &arguments)
{
    Options options;
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString &argument = arguments.at(index);
        // Read for every argument, flags included; only options that take a value use it and skip
        // past it.
        const QString value = index + 1 < arguments.size() ? arguments.at(index + 1) : QString();
        if (argument == QLatin1String("--seconds")) {
            options.seconds = value.toDouble();
            ++index;
        } else if (argument == QLatin1String("--runs")) {
            options.runs = value.toLongLong();
            ++index;
        } else if (argument == QLatin1String("--seed")) {
            options.seed = value.toULongLong();
            ++index;
        } else if (argument == QLatin1String("--commands")) {
            options.commands = true;
        } else if (argument == QLatin1String("--socket")) {
            options.socket = true;
        } else if (argument == QLatin1String("--clients")) {
            options.clients = value.toInt();
            ++index;
        } else if (argument == QLatin1String("--crashes")) {
            options.crashFolder = value;
            ++index;
        } else {
            options.corpusPaths.append(argument);
        }
    }
    return options;
}

// Serialises without whitespace, so each seed is one line of JSON.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Walks the value recursively. It returns true if the value itself, any member of a nested object
// or any element of a nested array is JSON null.
bool holdsNull(const QJsonValue &value)
{
    if (value.isNull())
        return true;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (holdsNull(it.value()))
                return true;
        }
    }
    if (value.isArray()) {
        for (const QJsonValue &element : value.toArray()) {
            if (holdsNull(element))
                return true;
        }
    }
    return false;
}

// Valid requests of every command, with and without every optional field, and the shapes of the
// decoding table: each required key missing or null, wrong types, other capitals, unknown keys,
// other versions, metadata alone.
QList<QByteArray> builtInSeeds()
{
    QList<QByteArray> seeds;
    for (const QuillstemCommandName name : allCommandNames()) {
        // Each command first adds a bare request, then the same request with every optional field
        // set. That gives two seeds per command.
        QuillstemCommandRequest request = QuillstemCommandRequest::forCommand(name);
        seeds.append(compact(request.toJson()));
        request.configurationReference = QStringLiteral("Main");
        request.operation = QuillstemRequestedOperation::build;
        request.projectPath = QStringLiteral("/Users/me/App/App.xcodeproj");
        request.destinationReference
                = QStringLiteral("iOS Simulator|6F9619FF-8B86-D011-B42D-00CF4FC964FF");
        request.launchArguments = {QStringLiteral("-flag"), QStringLiteral("caf\u00e9")};
        request.environment = {{QStringLiteral("TOKEN"), QStringLiteral("a/b")}};
        request.logOffset = 1024;
        // A fresh random UUID, so these seeds differ from one run to the next even with the same
        // --seed.
        request.logGeneration = QUuid::createUuid();
        request.operationLimit = 5;
        request.logSummaryOnly = true;
        request.confirmed = false;
        seeds.append(compact(request.toJson()));
    }
    const QJsonObject ping
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::ping).toJson();
    // Each key of the ping request yields two seeds: one with the key removed and one with it set
    // to null. A ping of k keys gives 2k seeds.
    for (const QString &key : ping.keys()) {
        QJsonObject without = ping;
        without.remove(key);
        seeds.append(compact(without));
        QJsonObject withNull = ping;
        withNull.insert(key, QJsonValue::Null);
        seeds.append(compact(withNull));
    }
    // The version written as the string "4" rather than a number. The next seed uses the number 7
    // and also drops the command.
    QJsonObject other = ping;
    other.insert(QStringLiteral("protocolVersion"), QStringLiteral("4"));
    seeds.append(compact(other));
    other.insert(QStringLiteral("protocolVersion"), 7);
    other.remove(QStringLiteral("command"));
    seeds.append(compact(other));
    other = ping;
    // A command name with a capital letter, plus an unknown key holding an array with an empty
    // object in it.
    other.insert(QStringLiteral("command"), QStringLiteral("Ping"));
    other.insert(QStringLiteral("addedLater"), QJsonArray{1, QJsonObject()});
    seeds.append(compact(other));
    // An id and nothing else, followed by input that is not JSON, a top-level array and empty
    // input.
    seeds.append(QByteArrayLiteral("{\"id\":\"6F9619FF-8B86-D011-B42D-00CF4FC964FF\"}"));
    seeds.append(QByteArrayLiteral("hello"));
    seeds.append(QByteArrayLiteral("[]"));
    seeds.append(QByteArray());
    return seeds;
}

// A folder contributes only its plain files, not its subfolders. A file that cannot be opened is
// skipped without a message. Everything is appended after whatever the corpus already holds.
void addCorpusFiles(QList<QByteArray> &corpus, const QStringList &paths)
{
    for (const QString &path : paths) {
        const QFileInfo info(path);
        QStringList files;
        if (info.isDir()) {
            for (const QString &name : QDir(path).entryList(QDir::Files))
                files.append(QDir(path).filePath(name));
        } else {
            files.append(path);
        }
        for (const QString &file : std::as_const(files)) {
            QFile input(file);
            if (input.open(QIODevice::ReadOnly))
                corpus.append(input.readAll());
        }
    }
}

// The rules every input must keep; an empty result means it kept them all.
QString check(const QByteArray &input, QString *behaviour)
{
    // Both decoders read the same bytes. behaviour receives a label that main uses to decide
    // whether an input joins the corpus.
    const auto request = QuillstemCommandRequest::decode(input);
    const auto metadata = QuillstemCommandRequestMetadata::decode(input);
    if (request) {
        *behaviour = QStringLiteral("request ") + toWireText(request->command);
        // Writing the request out and reading it back must give an equal request.
        const QJsonObject written = request->toJson();
        const auto readBack = QuillstemCommandRequest::fromJson(written);
        if (!readBack || *readBack != *request)
            return QStringLiteral("a decoded request does not read back as itself");
        // The written JSON must contain no null at any depth, as checked by holdsNull.
        if (holdsNull(written))
            return QStringLiteral("a request was written with null");
        // Metadata decoding must also succeed and agree on id, invocationID and protocolVersion.
        if (!metadata || metadata->id != request->id
            || metadata->invocationID != request->invocationID
            || metadata->protocolVersion != request->protocolVersion)
            return QStringLiteral("the metadata of a decodable request disagrees with it");
        return {};
    }

    // A refused input is labelled by the error kind's integer value and its key. Each new kind and
    // key pair therefore counts as a new behaviour.
    const QString message = QuillstemCommandRequest::decodingFailureMessage(request.error());
    *behaviour = QStringLiteral("refused %1 %2")
                         .arg(int(request.error().kind))
                         .arg(request.error().key);
    // The refusal must be a single sentence: it ends with a period and contains no line feed.
    if (!message.endsWith(QLatin1Char('.')) || message.contains(QLatin1Char('\n')))
        return QStringLiteral("the refusal is not one sentence: ") + message;

    // The answer is built from the raw bytes, so it can echo whatever metadata could still be read
    // from them.
    const QuillstemCommandResponse response
            = QuillstemCommandRequestMetadata::failureResponse(input, message);
    // A failure answer must have ok false, carry an error, use protocol version 4 and have no
    // message.
    if (response.ok || !response.error || response.protocolVersion != 4 || response.message)
        return QStringLiteral("the failure answer has the wrong shape");
    const QString &code = response.error->code;
    if (code != QLatin1String("invalid_request") && code != QLatin1String("unsupported_protocol"))
        return QStringLiteral("unexpected failure code ") + code;
    if (metadata && metadata->id && response.requestID != *metadata->id)
        return QStringLiteral("the answer does not echo the message's id");
    // The code must be unsupported_protocol exactly when the metadata holds a version other than
    // 4. A message with version 7 must get unsupported_protocol; one with no version or version 4
    // must get invalid_request.
    if ((code == QLatin1String("unsupported_protocol"))
        != (metadata && metadata->protocolVersion && *metadata->protocolVersion != 4))
        return QStringLiteral("unsupported_protocol does not match the message's version");
    // Both identifiers must be set even when the input supplied none.
    if (response.requestID.isNull() || response.invocationID.isNull())
        return QStringLiteral("the answer has a null identifier");
    // The encoded answer must exist and fit on one line.
    const auto encoded = response.encode();
    if (!encoded)
        return QStringLiteral("the failure answer cannot be encoded");
    if (encoded->contains('\n'))
        return QStringLiteral("the encoded answer holds a line feed");
    // Parsing the encoded bytes and decoding them must give back the same response.
    const auto object = Json::parseObject(*encoded);
    const auto decoded = object ? QuillstemCommandResponse::fromJson(*object)
                                : JsonResult<QuillstemCommandResponse>();
    if (!object || !decoded || *decoded != response)
        return QStringLiteral("the encoded answer does not read back as itself");
    // Adding the code separates the same refusal answered with each of the two codes.
    behaviour->append(QLatin1Char(' ') + code);
    return {};
}

// Without a folder nothing is saved. The file name is the input's hash as 16 zero-padded hex
// digits, so saving the same input again overwrites the same file.
void saveInput(const QString &folder, const QByteArray &input)
{
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(
            QStringLiteral("input-%1").arg(qHash(input), 16, 16, QLatin1Char('0'))));
    if (file.open(QIODevice::WriteOnly))
        file.write(input);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // The command rounds run the service's queries, whose children it keeps.
    ChildReaper childReaper;
    const Options options = parseOptions(application.arguments());

    QList<QByteArray> corpus = builtInSeeds();
    // Socket mode adds the corpus files and returns whatever SocketFuzzing::run returns.
    // --commands has no effect here.
    if (options.socket) {
        addCorpusFiles(corpus, options.corpusPaths);
        return SocketFuzzing::run(
                {options.seconds, options.runs, options.seed, options.clients, options.crashFolder},
                corpus);
    }
    ProtocolMutator mutator(options.seed);
    // Starts as the plain rule check; --commands replaces it with the command rounds' own check.
    std::function<QString(const QByteArray &, QString *)> checked = check;
    std::unique_ptr<CommandRounds> rounds;
    if (options.commands) {
        rounds = std::make_unique<CommandRounds>();
        // A failed setup exits with 2, distinct from the 1 that means a rule was broken.
        if (!rounds->setUpError().isEmpty()) {
            std::fprintf(stderr, "no stand-in root: %s\n", qPrintable(rounds->setUpError()));
            return 2;
        }
        // The rounds' seeds and tokens are added before the corpus files.
        corpus += rounds->seeds();
        mutator.addTokens(rounds->tokens());
        // Captures the unique_ptr by reference; it lives until main returns.
        checked = [&rounds](const QByteArray &input, QString *behaviour) {
            return rounds->check(input, behaviour);
        };
    }
    addCorpusFiles(corpus, options.corpusPaths);
    QSet<QString> behaviours;
    // Gives the rounds their final check, or an empty result without rounds. On an early exit its
    // result is ignored.
    const auto finished = [&]() -> QString {
        return rounds ? rounds->finish() : QString();
    };

    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::duration<double>(options.seconds);
    qint64 runs = 0;
    auto nextReport = start + std::chrono::seconds(30);
    // Every seed is checked once before any mutation, and a seed that breaks a rule ends the run
    // at once.
    for (const QByteArray &seed : std::as_const(corpus)) {
        QString behaviour;
        if (const QString broken = checked(seed, &behaviour); !broken.isEmpty()) {
            std::fprintf(stderr, "seed breaks a rule: %s\n", qPrintable(broken));
            saveInput(options.crashFolder, seed);
            finished();
            return 1;
        }
        behaviours.insert(behaviour);
    }
    // runs counts only mutated inputs, never seeds. With --runs 1000 the loop stops after 1000
    // mutations or at the deadline, whichever comes first.
    while ((options.runs < 0 || runs < options.runs)
           && std::chrono::steady_clock::now() < deadline) {
        // The mutator draws from the whole corpus, including the inputs added during the run.
        const QByteArray input = mutator.mutate(corpus);
        ++runs;
        QString behaviour;
        if (const QString broken = checked(input, &behaviour); !broken.isEmpty()) {
            // Prints at most 400 bytes of the input, percent-encoded except for space and JSON
            // punctuation, so the structure stays readable and control bytes appear as %XX.
            std::fprintf(stderr,
                         "run %lld breaks a rule: %s\ninput: %s\n",
                         runs,
                         qPrintable(broken),
                         input.left(400).toPercentEncoding(" {}[]:,\"").constData());
            saveInput(options.crashFolder, input);
            finished();
            return 1;
        }
        // An input that behaves in a way not seen before joins the corpus.
        if (!behaviours.contains(behaviour) && input.size() < 65536) {
            behaviours.insert(behaviour);
            corpus.append(input);
        }
        if (std::chrono::steady_clock::now() >= nextReport) {
            // Adding 30 s to the previous report time keeps reports on a fixed schedule however
            // long a check takes.
            nextReport += std::chrono::seconds(30);
            qint64 corpusBytes = 0;
            for (const QByteArray &entry : std::as_const(corpus))
                corpusBytes += entry.size();
            std::printf("%lld runs, %d commands, %lld inputs in the corpus (%lld bytes), %lld "
                        "behaviours\n",
                        runs,
                        rounds ? rounds->commandsHandled() : 0,
                        qint64(corpus.size()),
                        corpusBytes,
                        qint64(behaviours.size()));
            std::fflush(stdout);
        }
    }
    // A problem the rounds find only at the end still fails the run, but no input is saved for it.
    if (const QString broken = finished(); !broken.isEmpty()) {
        std::fprintf(stderr, "after the last input: %s\n", qPrintable(broken));
        return 1;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    QStringList seen = behaviours.values();
    seen.sort();
    // The sorted list of behaviours is printed only in --commands mode.
    std::printf("done: %lld runs, %d commands in %.0f s, %lld inputs in the corpus, %lld "
                "behaviours, no rule broken\n%s\n",
                runs,
                rounds ? rounds->commandsHandled() : 0,
                elapsed.count(),
                qint64(corpus.size()),
                qint64(behaviours.size()),
                rounds ? qPrintable(seen.join(QLatin1Char('\n'))) : "");
    // Reached only when every seed and mutated input kept the rules and the final check found
    // nothing.
    return 0;
}
