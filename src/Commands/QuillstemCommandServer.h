#pragma once

#include "Commands/QuillstemCommandConnectionTable.h"
#include "Commands/QuillstemCommandRequest.h"
#include "Commands/QuillstemCommandResponse.h"
#include "Commands/QuillstemCommandServerError.h"
#include "Commands/QuillstemConnectionAcceptor.h"
#include "Commands/QuillstemConnectionWatcher.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <stop_token>

#include <sys/types.h>

// The endpoint of the command channel: a Unix-domain socket that admits only peers of our own
// user, reads one request line per connection, hands it to the handler and writes the handler's
// response back as one line before closing the connection.
//
// Everything runs on the thread that owns the server (the main thread), driven by its event
// loop: accepting, checking the peer, reading and decoding without blocking, the handler, and
// writing without blocking. Only the encoding of an answer that lists thousands of entries is
// left to a worker thread, the loop going on meanwhile. Requests reach the handler in the order
// they were completed, and no client can hold up another: each connection waits out its own
// deadlines. Failures it can see itself (a foreign peer, a message it cannot read or decode) it
// answers without the handler.
class QuillstemCommandServer : public QObject
{
    Q_OBJECT

public:
    // Runs on the main thread, one task per request; cannot fail. The token is stopped when the
    // client closes its connection before the answer (its deadline passed, it was interrupted)
    // or the server goes: the handler stops what it runs for the request and makes nothing, and
    // whatever it answers then is dropped.
    using Handler = std::function<QCoro::Task<QuillstemCommandResponse>(QuillstemCommandRequest,
                                                                        std::stop_token)>;

    struct Options
    {
        // How long a connection may take to deliver its line; then it is answered with a read
        // failure.
        std::chrono::milliseconds receiveTimeout{10000};
        // How long a peer may take to read its answer to the end; then it is dropped and the
        // rest of the answer freed.
        std::chrono::milliseconds sendTimeout{10000};
        // Connections held at once, in any phase. At it, a new connection takes the place of an
        // answered one that has not closed yet or of one that stopped taking its answer, else of
        // the one still delivering its request that has been quiet longest, whatever it sent;
        // that one is told so in a "busy" answer. With
        // none such, new connections get that answer at once and are closed instead of waiting
        // in a queue: a flood of clients costs a refusal each, never descriptors or memory.
        int maximumConnections = 64;
        // Bytes of requests and unsent answers held at once; at it, the quietest answer not
        // taken, else request, that holds bytes gives way alike, and with none such new
        // connections are refused.
        qsizetype maximumBufferedBytes = 32 * 1024 * 1024;
        // The user every peer must run as; the process's effective user unless a test says
        // otherwise.
        std::function<uid_t()> effectiveUser;
    };

    static constexpr qsizetype maximumMessageSize = 1048576;

    // Touches neither the file system nor the network.
    QuillstemCommandServer(QString socketPath,
                           Handler handler,
                           Options options,
                           QObject *parent = nullptr);
    QuillstemCommandServer(QString socketPath, Handler handler, QObject *parent = nullptr);
    // Stops listening and closes every connection at once, answered or not: quitting never waits
    // for a peer. Handlers still running are stopped, find the server gone and answer no one.
    ~QuillstemCommandServer() override;

    QString socketPath() const { return m_acceptor.socketPath(); }
    bool isListening() const { return m_acceptor.isListening(); }
    // Listening, but its socket's file is gone or another one: nobody can connect.
    bool isOrphaned() const { return m_acceptor.isOrphaned(); }

    // Opens the socket and starts accepting. A live server at the path is alreadyRunning and
    // left alone; a stale socket file is replaced; anything else at the path is left alone and
    // refused. Copies starting at once over the same path take turns on a lock file beside it,
    // so exactly one of them serves. A failed start leaves the state as it was.
    [[nodiscard]] std::expected<void, QuillstemCommandServerError> start();
    // Ends listening and removes the socket file when this server made it. Connections still
    // delivering their request are closed unanswered; those already handed to the handler are
    // still answered. Harmless when not listening.
    void stop();
    // When the socket's file was deleted (a clean-up of temporary files, a user tidying up) or
    // replaced while it listened: listens anew at the path, the connections it holds going on.
    // Nothing when the file is in place; the new start's failure otherwise.
    [[nodiscard]] std::expected<void, QuillstemCommandServerError> listenAgainWhenOrphaned();

    // The refusal of a peer of another user, with two fresh identifiers.
    static QuillstemCommandResponse unauthorizedPeerResponse();
    // The answer of a client turned away because too many are held, with two fresh identifiers.
    static QuillstemCommandResponse crowdedResponse();

private:
    using Connection = QuillstemCommandConnection;

    // Takes the connection in, making room if the bounds allow, else refuses it with a sentence.
    void admit(int descriptor);
    // Closes a connection to make room, telling its client why when it had no answer yet.
    void letGo(quint64 serial);
    static QByteArray crowdedLine();
    void closeFinishedConnections();
    void beginConnection(int descriptor);
    void readRequest(quint64 serial);
    void dispatch(quint64 serial, QByteArray message);
    using Pieces = QuillstemCommandResponse::Pieces;
    void answer(quint64 serial, const QuillstemCommandResponse &response);
    // Sends the encoded answer; none closes the connection unanswered (it could not be encoded).
    void send(quint64 serial, std::optional<Pieces> pieces);
    void writeAnswer(quint64 serial);
    void linger(quint64 serial);
    // Waits for the connection to become ready that way, within its deadline.
    void watch(Connection &connection, QuillstemConnectionWatcher::Readiness readiness);
    void ready(quint64 serial);
    void expireDeadlines();
    static QCoro::Task<> answerRequest(Handler handler,
                                       QuillstemCommandRequest request,
                                       quint64 serial,
                                       std::stop_token callerLeft,
                                       QPointer<QuillstemCommandServer> server);

    const Handler m_handler;
    const Options m_options;
    // Ours for the life of the process: asked once, not for every connection.
    const uid_t m_processUser;
    QuillstemCommandConnectionTable m_connections;
    QuillstemConnectionWatcher m_watcher;
    QuillstemConnectionAcceptor m_acceptor;
};
