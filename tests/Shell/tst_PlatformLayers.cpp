/*
 * Checks the platform wrappers. Controllers made by remembering() keep one activation policy that
 * their copies share. Controllers from standard() share a single policy for the whole process.
 * SystemLog hands each written line to a sink that can be swapped out.
 */
#include "Platform/ApplicationPresenceController.h"
#include "Platform/SystemLog.h"
#include "support/TestMain.h"

class TestPlatformLayers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void presenceRemembersAndCopiesShareIt();
    void standardPresenceIsProcessWide();
    void systemLogLines();
};

void TestPlatformLayers::presenceRemembersAndCopiesShareIt()
{
    const auto presence = ApplicationPresenceController::remembering(ActivationPolicy::regular);
    // The test writes through the copy and reads through the original, so a match shows that both
    // reach the same stored policy.
    const ApplicationPresenceController copy = presence;
    QCOMPARE(presence.activationPolicyProvider(), ActivationPolicy::regular);
    QVERIFY(copy.activationPolicySetter(ActivationPolicy::accessory));
    QCOMPARE(presence.activationPolicyProvider(), ActivationPolicy::accessory);
}

void TestPlatformLayers::standardPresenceIsProcessWide()
{
    const auto first = ApplicationPresenceController::standard();
    const auto second = ApplicationPresenceController::standard();
    const ActivationPolicy before = first.activationPolicyProvider();
    QVERIFY(second.activationPolicySetter(ActivationPolicy::prohibited));
    QCOMPARE(first.activationPolicyProvider(), ActivationPolicy::prohibited);
    // Restores the policy read at the start, because standard() is shared by the whole process and
    // later tests would otherwise begin from prohibited.
    QVERIFY(first.activationPolicySetter(before));
}

void TestPlatformLayers::systemLogLines()
{
    QStringList lines;
    const SystemLog::Sink previous
            = SystemLog::setSink([&lines](const QString &line) { lines.append(line); });
    SystemLog::write(QStringLiteral("Quillstem could not update its Dock presence."));
    // The earlier sink goes back before the comparison, so a failing QCOMPARE cannot leave
    // installed a lambda that refers to this function's local list.
    SystemLog::setSink(previous);
    QCOMPARE(lines, QStringList{QStringLiteral("Quillstem could not update its Dock presence.")});
}

QS_REGISTER_TEST(TestPlatformLayers);
#include "tst_PlatformLayers.moc"
