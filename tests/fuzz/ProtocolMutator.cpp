/*
 * Produces fuzz inputs for the request decoder by taking one corpus entry and applying one to four
 * random edits. Each edit, chosen in mutateOnce, damages bytes, inserts a token from the built-in
 * dictionary or from the world tokens added by addTokens, copies a slice of the input, splices it
 * with another corpus entry, or hands it to mutateStructure. mutateStructure parses the bytes as
 * JSON and edits the object's keys and values, or wraps anything else in deep bracket nesting. All
 * randomness comes from one seeded generator through below, so a fixed seed and corpus repeat the
 * same inputs.
 */
#include "ProtocolMutator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

// Pieces that reach the decoder's corners: every key of the request, every command name, the
// JSON words, numbers at and beyond the edges of what the fields hold, and awkward strings.
const QList<QByteArray> &dictionary()
{
    // Entries are inserted as raw bytes, neither quoted nor escaped, so many of them leave the
    // input as malformed JSON.
    static const QList<QByteArray> words{"\"protocolVersion\"",
                                         "\"id\"",
                                         "\"invocationID\"",
                                         "\"command\"",
                                         "\"launchArguments\"",
                                         "\"environment\"",
                                         "\"operation\"",
                                         "\"configurationReference\"",
                                         "\"logOffset\"",
                                         "\"logGeneration\"",
                                         "\"operationID\"",
                                         "\"operationLimit\"",
                                         "\"logTailLineCount\"",
                                         "\"confirmed\"",
                                         "\"makeActive\"",
                                         "\"ping\"",
                                         "\"Ping\"",
                                         "\"start\"",
                                         "\"diagnoseOperation\"",
                                         "\"build\"",
                                         "\"run\"",
                                         "\"RUN\"",
                                         "null",
                                         "true",
                                         "false",
                                         "{}",
                                         "[]",
                                         "{",
                                         "}",
                                         "[",
                                         "]",
                                         ":",
                                         ",",
                                         "\"",
                                         "\\",
                                         "\\u0000",
                                         "\\ud800",
                                         "\\u002F",
                                         "0",
                                         "-0",
                                         "4",
                                         "4.0",
                                         "4.5",
                                         "7",
                                         "-1",
                                         "1e3",
                                         "1e309",
                                         "-1e309",
                                         "9007199254740992",
                                         "9007199254740993",
                                         "9223372036854775807",
                                         "9223372036854775808",
                                         "-9223372036854775809",
                                         "2147483648",
                                         "\"6F9619FF-8B86-D011-B42D-00CF4FC964FF\"",
                                         "\"6f9619ff-8b86-d011-b42d-00cf4fc964ff\"",
                                         "\"{6F9619FF-8B86-D011-B42D-00CF4FC964FF}\"",
                                         "\"6F9619FF8B86D011B42D00CF4FC964FF\"",
                                         "\"00000000-0000-0000-0000-000000000000\"",
                                         "\n",
                                         "\r\n",
                                         " ",
                                         "\xef\xbb\xbf",
                                         "\xc3",
                                         "\xff\xfe",
                                         "\xf0\x9f\x98\x80"};
    return words;
}

// Picks one of nine values of differing JSON types by choice modulo 9; e.g. choice 13 gives 13 % 9
// = 4, the string ping, and choice 8 falls to the default double.
QJsonValue replacementValue(std::size_t choice)
{
    switch (choice % 9) {
    case 0:
        return QJsonValue::Null;
    case 1:
        return true;
    case 2:
        return 4;
    case 3:
        return -4.25;
    case 4:
        return QStringLiteral("ping");
    case 5:
        return QJsonArray{QStringLiteral("a"), 1};
    case 6:
        return QJsonObject{{QStringLiteral("A"), QStringLiteral("B")}};
    case 7:
        return QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF");
    default:
        return 9007199254740993.0;
    }
}

} // namespace

// Draws uniformly over the dictionary followed by the added tokens: with a dictionary of D
// entries, choice D + 3 maps to m_tokens[3].
QByteArray ProtocolMutator::token()
{
    const auto choice = static_cast<qsizetype>(
            below(static_cast<std::size_t>(dictionary().size() + m_tokens.size())));
    return choice < dictionary().size() ? dictionary().at(choice)
                                        : m_tokens.at(choice - dictionary().size());
}

// The corpus must hold at least one entry. Each of the one to four rounds is fed the previous
// round's output.
QByteArray ProtocolMutator::mutate(const QList<QByteArray> &corpus)
{
    QByteArray input
            = corpus.at(static_cast<qsizetype>(below(static_cast<std::size_t>(corpus.size()))));
    const std::size_t rounds = 1 + below(4);
    for (std::size_t round = 0; round < rounds; ++round)
        input = mutateOnce(std::move(input), corpus);
    return input;
}

QByteArray ProtocolMutator::mutateOnce(QByteArray input, const QList<QByteArray> &corpus)
{
    // Draws a position in [0, size + extra); extra 1 lets an insertion land after the last byte.
    // Each call draws anew, so two calls in one expression give independent positions.
    const auto at = [&](qsizetype extra = 0) {
        return static_cast<qsizetype>(below(static_cast<std::size_t>(input.size() + extra)));
    };
    // Ten equally likely cases: token insertion takes two of them and structural edits the last
    // two.
    switch (below(10)) {
    case 0:
        // Writes, at one random position, the byte read from another random position with one of
        // its eight bits flipped.
        if (!input.isEmpty())
            input[at()] = static_cast<char>(input.at(at()) ^ (1 << below(8)));
        break;
    case 1:
        if (!input.isEmpty())
            input[at()] = static_cast<char>(below(256));
        break;
    case 2:
        input.insert(at(1), static_cast<char>(below(256)));
        break;
    case 3:
        // Removes at least one byte and never reads past the end: with size 10 and from 7, 1 +
        // below(3) removes one to three bytes.
        if (!input.isEmpty()) {
            const qsizetype from = at();
            input.remove(from,
                         static_cast<qsizetype>(
                                 1 + below(static_cast<std::size_t>(input.size() - from))));
        }
        break;
    case 4:
    case 5:
        input.insert(at(1), token());
        break;
    case 6: {
        if (input.isEmpty())
            break;
        // Copies a slice of one to size - from bytes and inserts it at a random position, which
        // may fall inside the slice's own range.
        const qsizetype from = at();
        const qsizetype length
                = static_cast<qsizetype>(1 + below(static_cast<std::size_t>(input.size() - from)));
        input.insert(at(1), input.mid(from, length));
        break;
    }
    case 7: {
        // Keeps a random head of this input and appends a random tail of another corpus entry; the
        // bound other.size() + 1 allows an empty tail, and the entry may be the one this input
        // came from.
        const QByteArray &other
                = corpus.at(static_cast<qsizetype>(below(static_cast<std::size_t>(corpus.size()))));
        input = input.left(at(1))
                + other.mid(
                        static_cast<qsizetype>(below(static_cast<std::size_t>(other.size() + 1))));
        break;
    }
    default:
        input = mutateStructure(input);
        break;
    }
    return input;
}

QByteArray ProtocolMutator::mutateStructure(const QByteArray &input)
{
    QJsonDocument document = QJsonDocument::fromJson(input);
    // Bytes that do not parse as a JSON object, invalid JSON included, are wrapped in 1 to 3000
    // matching brackets, e.g. depth 2 turns x into [[x]].
    if (!document.isObject()) {
        // Wrap it instead: deep nesting and non-object documents are cases of their own.
        const std::size_t depth = 1 + below(3000);
        return QByteArray(static_cast<qsizetype>(depth), '[') + input
                + QByteArray(static_cast<qsizetype>(depth), ']');
    }
    QJsonObject object = document.object();
    const QStringList keys = object.keys();
    // Case 1 overwrites an existing key's value with one of another type; case 2 adds a key taken
    // from a token with its quotes stripped, so a token such as { becomes a key of its own.
    switch (below(4)) {
    case 0:
        if (!keys.isEmpty())
            object.remove(
                    keys.at(static_cast<qsizetype>(below(static_cast<std::size_t>(keys.size())))));
        break;
    case 1:
        if (!keys.isEmpty())
            object.insert(
                    keys.at(static_cast<qsizetype>(below(static_cast<std::size_t>(keys.size())))),
                    replacementValue(below(9)));
        break;
    case 2: {
        const QByteArray key = token();
        object.insert(QString::fromUtf8(key).remove(QLatin1Char('"')), replacementValue(below(9)));
        break;
    }
    // Nests the object 0 to 49 times under environment keys and stores the result as its own
    // environment; with 0 levels, environment holds a copy of the object as it was.
    default: {
        QJsonValue nested = object;
        for (std::size_t level = below(50); level > 0; --level)
            nested = QJsonObject{{QStringLiteral("environment"), nested}};
        object.insert(QStringLiteral("environment"), nested);
        break;
    }
    }
    // Indented output spreads the request over several lines.
    return QJsonDocument(object).toJson(below(2) == 0 ? QJsonDocument::Compact
                                                      : QJsonDocument::Indented);
}
