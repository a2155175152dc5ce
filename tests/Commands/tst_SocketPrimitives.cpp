/*
 * Tests the Unix-socket primitives of the command channel: where the socket path comes from, how a
 * path becomes a socket address, the probe that tells a live listener from a missing, regular or
 * stale file, and the line-based reads and full writes. Reads run over a connected socket pair.
 * Closing its writer end produces end of stream, and large payloads go through a second thread
 * because they would block the single test thread. Each read case checks either the returned bytes
 * or the exact QuillstemSocketError, including its system-call name and errno value.
 */
#include "Commands/QuillstemSocket.h"
#include "Commands/QuillstemSocketPaths.h"
#include "Platform/AppPaths.h"
#include "SocketTestSupport.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Both ends of a connected stream pair, closed on destruction.
struct SocketPair
{
    // The pair is created with close-on-exec, so neither descriptor is inherited by a process
    // started from the test.
    SocketPair() { ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends); }
    ~SocketPair()
    {
        closeWriter();
        if (ends[0] >= 0)
            ::close(ends[0]);
    }
    // Closing only the writer gives the reader end of stream. Resetting it to -1 lets the
    // destructor and any later call skip a descriptor already closed.
    void closeWriter()
    {
        if (ends[1] >= 0)
            ::close(ends[1]);
        ends[1] = -1;
    }
    int reader() const { return ends[0]; }
    int writer() const { return ends[1]; }
    int ends[2] = {-1, -1};
};

// Writes the bytes from another thread (they exceed the socket's buffer), optionally closing.
std::thread writeFromThread(SocketPair &pair, QByteArray bytes, bool closeAfter)
{
    // The thread captures the pair by reference, so the caller must join it before the pair is
    // destroyed. The send result is ignored because the reader may shut the socket down before all
    // bytes are taken.
    return std::thread([&pair, bytes = std::move(bytes), closeAfter] {
        (void)QuillstemSocket::sendAll(bytes, pair.writer());
        if (closeAfter)
            pair.closeWriter();
    });
}

} // namespace

class TestSocketPrimitives : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void socketPath_data();
    void socketPath();
    void installationPath();
    void addressLength_data();
    void addressLength();
    void probe();
    void readStopsAtFirstLineFeed();
    void readSizeLimit_data();
    void readSizeLimit();
    void readEmptyMessages();
    void readDeadlineAndCancel();
    void writeToClosedPeerFails();
    void errorTexts();
};

void TestSocketPrimitives::socketPath_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("expected");
    // Unset and empty variables both fall back to the socket file inside the application folder
    // passed to socketPath below.
    QTest::newRow("unset") << QString() << "/data/Quillstem/quillstem.sock";
    QTest::newRow("empty") << ""
                           << "/data/Quillstem/quillstem.sock";
    QTest::newRow("absolute") << "/tmp/q.sock"
                              << "/tmp/q.sock";
    // A leading tilde is not expanded. "~/q.sock" is treated as a relative path and resolved
    // against the current folder like any other.
    QTest::newRow("no tilde expansion") << "~/q.sock" << QDir::currentPath() + u"/~/q.sock"_s;
    QTest::newRow("relative to the current folder")
            << "run/q.sock" << QDir::currentPath() + u"/run/q.sock"_s;
}

void TestSocketPrimitives::socketPath()
{
    QFETCH(QString, variable);
    QFETCH(QString, expected);
    QProcessEnvironment environment;
    // A null string marks the unset row, so the variable is inserted whenever the row gives one,
    // even an empty one.
    if (!variable.isNull())
        environment.insert(u"QUILLSTEM_SOCKET_PATH"_s, variable);
    QCOMPARE(QuillstemSocketPaths::socketPath(AppPaths(u"/data/Quillstem"_s), environment),
             expected);
}

void TestSocketPrimitives::installationPath()
{
    QCOMPARE(QuillstemSocketPaths::commandLineToolInstallationPath(),
             u"/usr/local/bin/quillstem"_s);
}

void TestSocketPrimitives::addressLength_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("fits");
    // The boundary lies between 103 bytes, which fit, and 104 bytes, which do not.
    QTest::newRow("103 bytes") << SocketTestSupport::pathOfLength(u"/tmp"_s, 103) << true;
    QTest::newRow("104 bytes") << SocketTestSupport::pathOfLength(u"/tmp"_s, 104) << false;
    // 50 two-byte characters and three single bytes: 53 characters, 103 bytes.
    QTest::newRow("non-ASCII, 103 bytes") << u"/t/"_s + QString(50, QChar(0x00e9)) << true;
    // 51 two-byte characters plus the three bytes of "/t/" make 105 bytes, so the limit counts
    // UTF-8 bytes, not characters.
    QTest::newRow("non-ASCII, 105 bytes") << u"/t/"_s + QString(51, QChar(0x00e9)) << false;
}

void TestSocketPrimitives::addressLength()
{
    QFETCH(QString, path);
    QFETCH(bool, fits);
    const auto address = QuillstemSocket::makeSocketAddress(path);
    QCOMPARE(address.has_value(), fits);
    if (fits) {
        // Both fitting rows expect 106 even though their paths differ in character count, so the
        // address length does not follow the path's length.
        QCOMPARE(address->length, socklen_t(106));
        QCOMPARE(address->address.sun_family, sa_family_t(AF_UNIX));
        // Reading sun_path up to its first zero byte and comparing it with the UTF-8 path shows
        // the path was copied as UTF-8 and is followed by a zero byte.
        QCOMPARE(QByteArray(address->address.sun_path), path.toUtf8());
    } else {
        // A path that does not fit yields pathTooLong carrying that path, and its description ends
        // with the path itself.
        QCOMPARE(address.error(), QuillstemSocketError::pathTooLong(path));
        QCOMPARE(address.error().description(),
                 u"The Quillstem socket path is too long: "_s + path);
    }
}

void TestSocketPrimitives::probe()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A missing file, a regular file and a socket file nobody listens on must all read as not
    // accepting connections.
    QVERIFY(!QuillstemSocket::isSocketAcceptingConnections(folder.filePath(u"missing"_s)));

    QFile regular(folder.filePath(u"regular"_s));
    QVERIFY(regular.open(QIODevice::WriteOnly));
    regular.close();
    QVERIFY(!QuillstemSocket::isSocketAcceptingConnections(regular.fileName()));

    const QString stale = folder.filePath(u"stale.sock"_s);
    QVERIFY(SocketTestSupport::makeStaleSocket(stale));
    QVERIFY(QFile::exists(stale));
    QVERIFY(!QuillstemSocket::isSocketAcceptingConnections(stale));

    const QString live = folder.filePath(u"live.sock"_s);
    const auto address = QuillstemSocket::makeSocketAddress(live);
    QVERIFY(address);
    // A plain bound and listening socket, created only to give the probe a live target.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QCOMPARE(::bind(listener,
                    reinterpret_cast<const sockaddr *>(&address->address),
                    address->length),
             0);
    QCOMPARE(::listen(listener, 1), 0);
    QVERIFY(QuillstemSocket::isSocketAcceptingConnections(live));
    // The probe wrote nothing: the accepted connection reads as an empty message.
    const int accepted = ::accept(listener, nullptr, nullptr);
    QVERIFY(accepted >= 0);
    // The probe closed its connection without writing, so this read ends at end of stream with
    // nothing, whatever the limit and line-feed setting.
    const auto message = QuillstemSocket::readMessage(accepted, 100, true);
    QVERIFY_EXPECTED(message);
    QVERIFY(message->isEmpty());
    ::close(accepted);
    ::close(listener);

    // A 200-byte path cannot become an address, and the probe answers false instead of failing.
    QVERIFY(!QuillstemSocket::isSocketAcceptingConnections(
            SocketTestSupport::pathOfLength(folder.path(), 200)));

    // A listener whose queue is full is live, and the probe says so without waiting for it.
    const QString busy = folder.filePath(u"busy.sock"_s);
    const auto busyAddress = QuillstemSocket::makeSocketAddress(busy);
    QVERIFY(busyAddress);
    const int busyListener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QCOMPARE(::bind(busyListener,
                    reinterpret_cast<const sockaddr *>(&busyAddress->address),
                    busyAddress->length),
             0);
    // A backlog of 0 makes the queue fill after very few connections.
    QCOMPARE(::listen(busyListener, 0), 0);
    QList<int> waiting;
    // Non-blocking connects are queued until one fails, at most 64 of them. A full queue makes the
    // failing connect return EAGAIN instead of waiting, which the errno check below requires.
    for (bool queued = true; queued && waiting.size() < 64;) {
        waiting.append(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0));
        queued = ::connect(waiting.last(),
                           reinterpret_cast<const sockaddr *>(&busyAddress->address),
                           busyAddress->length)
                == 0;
    }
    QCOMPARE(errno, EAGAIN);
    // The busy listener must count as live even though the probe's own connect cannot be queued.
    QVERIFY(QuillstemSocket::isSocketAcceptingConnections(busy));
    for (const int descriptor : std::as_const(waiting))
        ::close(descriptor);
    ::close(busyListener);
}

void TestSocketPrimitives::readStopsAtFirstLineFeed()
{
    SocketPair pair;
    // Two lines arrive in one write. With line-feed stopping, the read returns only the first,
    // without its line feed.
    QVERIFY(QuillstemSocket::sendAll("{\"a\":1}\n{\"b\":2}\n", pair.writer()));
    const auto message = QuillstemSocket::readMessage(pair.reader(), 1048576, true);
    QVERIFY_EXPECTED(message);
    QCOMPARE(*message, QByteArray("{\"a\":1}"));

    // Without stopping at line feeds, everything up to the end of the stream.
    SocketPair whole;
    QVERIFY(QuillstemSocket::sendAll("one\ntwo\n", whole.writer()));
    // Without line-feed stopping the read runs to end of stream, so the writer must be closed
    // first or the read would keep waiting.
    whole.closeWriter();
    QCOMPARE(QuillstemSocket::readMessage(whole.reader(), 100, false).value(),
             QByteArray("one\ntwo\n"));
}

void TestSocketPrimitives::readSizeLimit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("maximumSize");
    QTest::addColumn<bool>("closeAfter");
    QTest::addColumn<bool>("tooLarge");
    QTest::newRow("exactly the limit, then end of stream")
            << QByteArray(1048576, 'x') << qsizetype(1048576) << true << false;
    // One byte over with the writer left open fails as too large instead of waiting for a line
    // feed.
    QTest::newRow("one byte over without a line feed")
            << QByteArray(1048577, 'x') << qsizetype(1048576) << false << true;
    // 100 bytes, a line feed and 150 more make 251 bytes in one receive, over the 200 limit, so
    // the read fails although its first line is short.
    QTest::newRow("a short line followed in the same receive by too much")
            << QByteArray(100, 'x') + '\n' + QByteArray(150, 'y') << qsizetype(200) << false
            << true;
    // 100 + 1 + 50 = 151 bytes stay within 200, so the first line comes back.
    QTest::newRow("a short line within the limit")
            << QByteArray(100, 'x') + '\n' + QByteArray(50, 'y') << qsizetype(200) << false
            << false;
}

void TestSocketPrimitives::readSizeLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, maximumSize);
    QFETCH(bool, closeAfter);
    QFETCH(bool, tooLarge);
    SocketPair pair;
    // A megabyte exceeds the socket buffer, so sendAll on this thread would block before the read
    // could start.
    std::thread writer = writeFromThread(pair, bytes, closeAfter);
    const auto message = QuillstemSocket::readMessage(pair.reader(), maximumSize, true);
    // Unblock a writer still pushing bytes nobody reads any more.
    ::shutdown(pair.reader(), SHUT_RDWR);
    // Joining after the shutdown keeps the thread's reference to the pair valid until the thread
    // has ended.
    writer.join();
    QCOMPARE(!message.has_value(), tooLarge);
    // On success the expected message is the bytes before the first line feed, or all of them when
    // there is none.
    if (tooLarge)
        QCOMPARE(message.error(), QuillstemSocketError::requestTooLarge());
    else
        QCOMPARE(*message,
                 bytes.left(bytes.indexOf('\n') >= 0 ? bytes.indexOf('\n') : bytes.size()));
}

void TestSocketPrimitives::readEmptyMessages()
{
    SocketPair lineFeedFirst;
    // A line feed as the very first byte ends the message at once, so the read returns empty
    // although a full line follows.
    QVERIFY(QuillstemSocket::sendAll("\n{\"a\":1}\n", lineFeedFirst.writer()));
    QCOMPARE(QuillstemSocket::readMessage(lineFeedFirst.reader(), 100, true).value(), QByteArray());

    SocketPair silent;
    // A peer that closes without sending gives an empty message, not an error.
    silent.closeWriter();
    const auto message = QuillstemSocket::readMessage(silent.reader(), 100, true);
    QVERIFY_EXPECTED(message);
    QVERIFY(message->isEmpty());

    SocketPair unterminated;
    // Bytes with no line feed before end of stream are returned as they are, so a truncated
    // message is not rejected at this level.
    QVERIFY(QuillstemSocket::sendAll("{\"a\":", unterminated.writer()));
    unterminated.closeWriter();
    QCOMPARE(QuillstemSocket::readMessage(unterminated.reader(), 100, true).value(),
             QByteArray("{\"a\":"));
}

void TestSocketPrimitives::readDeadlineAndCancel()
{
    SocketPair silent;
    QuillstemSocket::ReadLimits limits;
    // The deadline lies 50 ms ahead and nothing is written, so the read fails as a "read" system
    // call with ETIMEDOUT.
    limits.deadline = std::chrono::steady_clock::now() + 50ms;
    const auto timedOut = QuillstemSocket::readMessage(silent.reader(), 100, true, limits);
    QVERIFY(!timedOut);
    QCOMPARE(timedOut.error(), QuillstemSocketError::systemCall(u"read"_s, ETIMEDOUT));

    int cancel[2];
    QCOMPARE(::pipe(cancel), 0);
    // One byte in the pipe makes the cancel descriptor readable before the read starts, so the
    // read stops at once with ECANCELED.
    QCOMPARE(::write(cancel[1], "x", 1), ssize_t(1));
    QuillstemSocket::ReadLimits cancelled;
    cancelled.cancelDescriptor = cancel[0];
    const auto stopped = QuillstemSocket::readMessage(silent.reader(), 100, true, cancelled);
    QVERIFY(!stopped);
    QCOMPARE(stopped.error(), QuillstemSocketError::systemCall(u"read"_s, ECANCELED));
    ::close(cancel[0]);
    ::close(cancel[1]);

    // Bytes already waiting are read before any deadline matters.
    QVERIFY(QuillstemSocket::sendAll("ok\n", silent.writer()));
    // limits still holds the deadline set above, which has passed by now, yet the waiting "ok\n"
    // is returned as "ok".
    QCOMPARE(QuillstemSocket::readMessage(silent.reader(), 100, true, limits).value(),
             QByteArray("ok"));
}

void TestSocketPrimitives::writeToClosedPeerFails()
{
    SocketPair pair;
    ::close(pair.ends[0]);
    // Marking the reader closed keeps the pair's destructor from closing that descriptor a second
    // time.
    pair.ends[0] = -1;
    // Without MSG_NOSIGNAL this would end the test process with SIGPIPE.
    const auto written = QuillstemSocket::sendAll("hello", pair.writer());
    QVERIFY(!written);
    // A write to a closed peer comes back as a "write" system-call error with EPIPE.
    QCOMPARE(written.error(), QuillstemSocketError::systemCall(u"write"_s, EPIPE));
    // An empty buffer succeeds even on the broken connection, so sending nothing makes no failing
    // call.
    QVERIFY(QuillstemSocket::sendAll(QByteArray(), pair.writer()));
}

void TestSocketPrimitives::errorTexts()
{
    // The system-call description joins the call name with the system's text for the errno value.
    QCOMPARE(QuillstemSocketError::systemCall(u"bind"_s, EADDRINUSE).description(),
             u"Quillstem socket bind failed: Address already in use"_s);
    QCOMPARE(QuillstemSocketError::requestTooLarge().description(),
             u"The Quillstem command message exceeded the allowed size."_s);
    QCOMPARE(QuillstemSocketError::emptyResponse().description(),
             u"Quillstem closed the command connection without a response."_s);
}

// Registers the class with the shared test main. The moc include supplies the Q_OBJECT code for a
// class defined in this .cpp file.
QS_REGISTER_TEST(TestSocketPrimitives);
#include "tst_SocketPrimitives.moc"
