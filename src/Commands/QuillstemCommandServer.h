#pragma once

#include "Commands/QuillstemCommandRequest.h"
#include "Commands/QuillstemCommandResponse.h"
#include "Commands/QuillstemCommandServerError.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <thread>

#include <sys/types.h>

// The endpoint of the command channel: a Unix-domain socket that admits only peers of our own
// user, reads one request line per connection, hands it to the handler on the main thread and
// writes the handler's response back as one line before closing the connection.
//
// One worker thread accepts, checks the peer, reads and decodes, one connection at a time; a
// thread pool encodes and writes responses. Failures it can see itself (a foreign peer, a
// message it cannot read or decode) it answers without the handler.
class QuillstemCommandServer : public QObject
{
    Q_OBJECT

public:
    // Runs on the main thread, one task per request; cannot fail.
    using Handler = std::function<QCoro::Task<QuillstemCommandResponse>(QuillstemCommandRequest)>;

    struct Options
    {
        // How long one connection may take to deliver its line. Connections are read one at a
        // time, so without a bound one silent client would hold up every later one.
        std::chrono::milliseconds receiveTimeout{10000};
        // The user every peer must run as; the process's effective user unless a test says
        // otherwise. Called on the server's worker thread.
        std::function<uid_t()> effectiveUser;
    };

    static constexpr qsizetype maximumMessageSize = 1048576;
    static constexpr int listenBacklog = 8;

    // Touches neither the file system nor the network.
    QuillstemCommandServer(QString socketPath,
                           Handler handler,
                           Options options,
                           QObject *parent = nullptr);
    QuillstemCommandServer(QString socketPath, Handler handler, QObject *parent = nullptr);
    // Stops listening; responses already queued are still written.
    ~QuillstemCommandServer() override;

    QString socketPath() const { return m_socketPath; }
    bool isListening() const;

    // Opens the socket and starts accepting. A live server at the path is alreadyRunning and
    // left alone; a stale socket file is replaced; anything else at the path is left alone and
    // refused. A failed start leaves the state as it was.
    [[nodiscard]] std::expected<void, QuillstemCommandServerError> start();
    // Ends listening and removes the socket file when this server made it. Connections already
    // handed to the handler are still answered. Harmless when not listening.
    void stop();

    // The refusal of a peer of another user, with two fresh identifiers.
    static QuillstemCommandResponse unauthorizedPeerResponse();

private:
    struct Connection;

    void acceptConnections(int listener, int cancelDescriptor);
    void handleConnection(std::shared_ptr<Connection> connection, int cancelDescriptor);
    void sendResponse(QuillstemCommandResponse response, std::shared_ptr<Connection> connection);
    static QCoro::Task<> answerRequest(Handler handler,
                                       QuillstemCommandRequest request,
                                       std::shared_ptr<Connection> connection,
                                       QPointer<QuillstemCommandServer> server);

    const QString m_socketPath;
    const Handler m_handler;
    const Options m_options;

    mutable QMutex m_mutex; // guards the four fields below
    int m_listener = -1;
    bool m_ownsSocketPath = false;
    int m_cancelPipe[2] = {-1, -1}; // written by stop() to end the worker's waits
    std::thread m_worker;
    // The socket file this server made, so that stop() removes that file and no other.
    dev_t m_socketDevice = 0;
    ino_t m_socketInode = 0;

    QThreadPool m_responses;
};
