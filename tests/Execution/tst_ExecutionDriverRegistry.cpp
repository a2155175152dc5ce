/*
 * Checks the wire texts of ExecutionMode and how ExecutionDriverRegistry picks a driver by mode.
 * The registry is built from a list of drivers. When two drivers share a mode, the later one is
 * returned. A mode with no driver yields an error whose description is specific to that mode.
 */
#include "Execution/ExecutionDriverRegistry.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

namespace {

// A driver that only reports the mode it was built with, so registry lookups can be checked by
// identity.
class RecordingDriver final : public ExecutionDriver
{
public:
    explicit RecordingDriver(ExecutionMode mode)
        : m_mode(mode)
    { }

    ExecutionMode mode() const override { return m_mode; }
    // start is required by ExecutionDriver but never called in these tests, so it fails at once
    // with cancelled.
    QCoro::Task<StartResult> start(ExecutionRequest,
                                   OutputHandler,
                                   PhaseHandler,
                                   std::stop_token) override
    {
        co_return std::unexpected(ExecutionError::cancelled());
    }

private:
    ExecutionMode m_mode;
};

} // namespace

class TestExecutionDriverRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void modeTexts();
    void laterDriverOfOneModeWins();
    void missingModeFailsWithItsOwnText_data();
    void missingModeFailsWithItsOwnText();
};

void TestExecutionDriverRegistry::modeTexts()
{
    QCOMPARE(toWireText(ExecutionMode::run), QStringLiteral("run"));
    QCOMPARE(toWireText(ExecutionMode::debug), QStringLiteral("debug"));
    for (const ExecutionMode mode : {ExecutionMode::run, ExecutionMode::debug})
        QVERIFY(parseExecutionMode(toWireText(mode)) == mode);
    // Parsing is case-sensitive and rejects empty text.
    QVERIFY(!parseExecutionMode(u"Run"));
    QVERIFY(!parseExecutionMode(u""));
}

void TestExecutionDriverRegistry::laterDriverOfOneModeWins()
{
    const auto first = std::make_shared<RecordingDriver>(ExecutionMode::run);
    const auto second = std::make_shared<RecordingDriver>(ExecutionMode::run);
    const ExecutionDriverRegistry registry({first, second});
    const auto found = registry.driver(ExecutionMode::run);
    QVERIFY_EXPECTED(found);
    // Comparing raw pointers shows that the very instance registered second was returned.
    QCOMPARE(found->get(), second.get());
}

void TestExecutionDriverRegistry::missingModeFailsWithItsOwnText_data()
{
    QTest::addColumn<ExecutionMode>("mode");
    QTest::addColumn<QString>("description");
    QTest::newRow("debug has no driver in the application")
            << ExecutionMode::debug
            << "Debugger execution is not available in this version of Quillstem.";
    QTest::newRow("run without its driver")
            << ExecutionMode::run << "The application run driver is unavailable.";
}

void TestExecutionDriverRegistry::missingModeFailsWithItsOwnText()
{
    QFETCH(ExecutionMode, mode);
    QFETCH(QString, description);
    // The registry holds only a driver of the other mode, so the lookup must fail.
    const ExecutionMode other
            = mode == ExecutionMode::run ? ExecutionMode::debug : ExecutionMode::run;
    const ExecutionDriverRegistry registry({std::make_shared<RecordingDriver>(other)});
    const auto found = registry.driver(mode);
    QVERIFY(!found);
    QCOMPARE(found.error(), ExecutionDriverRegistryError::unavailable(mode));
    QCOMPARE(found.error().description(), description);
    // Wrapping the registry error in an ExecutionError keeps the same description.
    QCOMPARE(ExecutionError{found.error()}.description(), description);
}

QS_REGISTER_TEST(TestExecutionDriverRegistry);
#include "tst_ExecutionDriverRegistry.moc"
