#include "WidgetKit/ServerClock.h"
#include "support/TestMain.h"

#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

// The X server's milliseconds on our clock: exact where the server counts on our monotonic clock,
// else from the event heard soonest after it was stamped; the server's 32 bits wrap either way.
class TestServerClock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aServerOnThisMachineMapsExactly();
    void anotherServerKeepsTheSoonestHeard();
    void nothingHeardMapsNothing();
};

namespace {

using Clock = ServerClock::Clock;

// Our clock at that many milliseconds; its low 32 bits are what a server here stamps.
Clock::time_point at(qint64 milliseconds)
{
    return Clock::time_point(std::chrono::milliseconds(milliseconds));
}

} // namespace

void TestServerClock::aServerOnThisMachineMapsExactly()
{
    // Days after boot, past a wrap of the server's 32 bits.
    constexpr qint64 now = (qint64(1) << 32) + 5'000;
    ServerClock clock;
    // Heard 40 ms late, then one heard at once: the mapping is the same all along.
    clock.heard(ServerClock::Time(now - 40), at(now));
    QCOMPARE(clock.when(ServerClock::Time(now - 40)), at(now - 40));
    clock.heard(ServerClock::Time(now + 100), at(now + 100));
    QCOMPARE(clock.when(ServerClock::Time(now - 40)), at(now - 40));
    // Made before the wrap.
    QCOMPARE(clock.when(ServerClock::Time(quint32(-3'000))), at((qint64(1) << 32) - 3'000));
}

void TestServerClock::anotherServerKeepsTheSoonestHeard()
{
    ServerClock clock;
    // A server started an hour ago: its milliseconds are nothing like ours.
    constexpr qint64 local = 900'000'000;
    clock.heard(1'000, at(local + 50));
    QCOMPARE(clock.when(1'000), at(local + 50));
    // Heard later than the first says: nothing changes.
    clock.heard(2'000, at(local + 1'080));
    QCOMPARE(clock.when(2'000), at(local + 1'050));
    // Heard sooner: the first had come 30 ms late.
    clock.heard(3'000, at(local + 2'020));
    QCOMPARE(clock.when(1'000), at(local + 20));
    // The server's clock wraps half a second later.
    ServerClock wrapping;
    wrapping.heard(0xFFFF'FF00, at(local));
    QCOMPARE(wrapping.when(0x100), at(local + 0x200));
    QCOMPARE(wrapping.when(0xFFFF'FE00), at(local - 0x100));
}

void TestServerClock::nothingHeardMapsNothing()
{
    QCOMPARE(ServerClock().when(1'000), std::nullopt);
}

QS_REGISTER_TEST(TestServerClock);
#include "tst_ServerClock.moc"
