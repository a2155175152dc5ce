/*
 * Tests ProjectTrustStore, which asks before building a project's container and can remember the
 * answer. Before each test, init creates a fresh UserDefaults file in a temporary folder. It also
 * wires the store to a recording hang-tracking controller and alert presenter that share one
 * Events log, so the order of pause, alert and resume can be checked. The presenter returns
 * whatever response the test set beforehand. Tests cover the alert's wording, how each answer and
 * tick of the box is stored, path standardization, sorting and deduplication, reload of the
 * settings file, malformed stored values, reset, and the crash-reporter controller.
 */
#include "Models/RunnerConfiguration.h"
#include "Platform/AppHangTrackingControlling.h"
#include "Platform/CrashReporterHangTrackingController.h"
#include "Platform/CrashReportingClient.h"
#include "Platform/UserDefaults.h"
#include "Services/ProjectTrustStore.h"
#include "support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// Settings key under which the store keeps trusted paths; tests read it and seed it directly to
// check what the store persists.
const QString key = QStringLiteral("trustedProjectContainerPaths");

// One log for the hang tracking and the presenter, so that tests see their order.
struct Events
{
    QStringList log;
    QList<ModalAlert> alerts;
    // The response the presenter gives to the next alert; it stays default-constructed until a
    // test sets it.
    ModalAlertResponse nextResponse;
};

class RecordingHangTracking final : public AppHangTrackingControlling
{
public:
    explicit RecordingHangTracking(std::shared_ptr<Events> events)
        : m_events(std::move(events))
    { }
    void pause() override { m_events->log << QStringLiteral("pause"); }
    void resume() override { m_events->log << QStringLiteral("resume"); }

private:
    std::shared_ptr<Events> m_events;
};

RunnerConfiguration configurationAt(const QString &containerPath)
{
    RunnerConfiguration configuration;
    configuration.id = QUuid::createUuid();
    configuration.container.path = containerPath;
    return configuration;
}

// firstButton accepts, since Build and Run is the first button; the flag is the suppression box's
// state.
ModalAlertResponse accepted(bool trustForGood)
{
    return {ModalAlertResponse::firstButton, trustForGood};
}

} // namespace

class ProjectTrustStoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::shared_ptr<Events> m_events;
    std::unique_ptr<ProjectTrustStore> m_store;

    QVariant stored() const { return m_defaults->value(key); }

private Q_SLOTS:
    // Runs before every test function, so each starts with an empty defaults file and an empty
    // log.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(
                m_folder->filePath(QStringLiteral("defaults.conf")));
        m_events = std::make_shared<Events>();
        m_store = std::make_unique<ProjectTrustStore>(
                *m_defaults,
                std::make_unique<RecordingHangTracking>(m_events),
                [events = m_events](const ModalAlert &alert) {
                    events->log << QStringLiteral("alert");
                    events->alerts << alert;
                    return events->nextResponse;
                });
    }

    void alertNamesTheContainer_data()
    {
        QTest::addColumn<ActionOrigin>("askedFrom");
        QTest::newRow("a click or a key in a window of ours") << ActionOrigin::ourWindow;
        QTest::newRow("the global shortcut") << ActionOrigin::globalShortcut;
    }

    void alertNamesTheContainer()
    {
        QFETCH(ActionOrigin, askedFrom);
        m_events->nextResponse = {ModalAlertResponse::secondButton, false};
        // The trailing slash and the extension are dropped when the alert names the container:
        // Sample App.xcworkspace/ becomes Sample App.
        QVERIFY(!m_store->confirmTrust(
                configurationAt(QStringLiteral("/Users/ada/Code/Sample App.xcworkspace/")),
                askedFrom));
        QCOMPARE(m_events->alerts.size(), 1);
        const ModalAlert alert = m_events->alerts.first();
        QCOMPARE(alert.style, ModalAlert::Style::warning);
        QCOMPARE(alert.messageText, QStringLiteral("Run code from Sample App?"));
        QCOMPARE(
                alert.informativeText,
                QStringLiteral(
                        "Building an Xcode project can execute shell scripts, package plugins, and "
                        "macros included by that project. Continue only if you trust its "
                        "contents."));
        QCOMPARE(alert.buttons,
                 (QList<ModalAlert::Button>{{QStringLiteral("Build and Run"), QStringLiteral("\r")},
                                            {QStringLiteral("Cancel"), QString()}}));
        QCOMPARE(alert.suppressionButtonTitle,
                 std::optional(QStringLiteral("Trust this project and don\u2019t ask again")));
        // The presenter hears where the question comes from, to leave the keyboard alone when
        // it was not asked for there.
        QCOMPARE(alert.askedFrom, askedFrom);
    }

    void outcomes_data()
    {
        QTest::addColumn<ModalAlertResponse>("response");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<bool>("storesPath");
        QTest::newRow("accept, box ticked") << accepted(true) << true << true;
        QTest::newRow("accept, box not ticked") << accepted(false) << true << false;
        QTest::newRow("decline, box ticked")
                << ModalAlertResponse{ModalAlertResponse::secondButton, true} << false << false;
        QTest::newRow("decline") << ModalAlertResponse{ModalAlertResponse::secondButton, false}
                                 << false << false;
        // A response that is neither button counts as declined even with the box ticked.
        QTest::newRow("closed otherwise, box ticked")
                << ModalAlertResponse{-1000, true} << false << false;
    }

    void outcomes()
    {
        QFETCH(ModalAlertResponse, response);
        QFETCH(bool, expected);
        QFETCH(bool, storesPath);
        const QString path = QStringLiteral("/Users/ada/Code/App/App.xcodeproj");
        m_events->nextResponse = response;

        QCOMPARE(m_store->confirmTrust(configurationAt(path), ActionOrigin::ourWindow), expected);
        // Hang tracking is paused before the alert and resumed after it, whatever the answer.
        QCOMPARE(m_events->log, (QStringList{u"pause"_qs, u"alert"_qs, u"resume"_qs}));
        QCOMPARE(m_store->trustedContainerPaths(), storesPath ? QStringList{path} : QStringList{});
        QCOMPARE(m_defaults->contains(key), storesPath);

        // Trusted for good: no second question. Otherwise the next run asks again.
        m_events->log.clear();
        // The second run accepts without ticking. Its log is empty exactly when the first run
        // stored the path, since then no alert is needed.
        m_events->nextResponse = accepted(false);
        QVERIFY(m_store->confirmTrust(configurationAt(path), ActionOrigin::ourWindow));
        QCOMPARE(m_events->log.isEmpty(), storesPath);
    }

    void standardizedPathIsRecognised_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::newRow("trailing slash") << QStringLiteral("/Users/ada/Code/App/App.xcodeproj/");
        QTest::newRow("dot segment") << QStringLiteral("/Users/ada/Code/./App/App.xcodeproj");
        QTest::newRow("parent segment")
                << QStringLiteral("/Users/ada/Code/Other/../App/App.xcodeproj");
        QTest::newRow("doubled slash") << QStringLiteral("/Users/ada//Code/App/App.xcodeproj");
    }

    void standardizedPathIsRecognised()
    {
        QFETCH(QString, asked);
        // The stored path is in standard form; each asked variant must match it without an alert.
        m_defaults->setValue(key,
                             QVariantList{QStringLiteral("/Users/ada/Code/App/App.xcodeproj")});
        QVERIFY(m_store->confirmTrust(configurationAt(asked), ActionOrigin::ourWindow));
        QVERIFY(m_events->log.isEmpty());
    }

    void tickedBoxAddsOnceAndSortsTheWholeList()
    {
        // Seeds an unsorted list holding a duplicate. One accepted tick rewrites the whole list
        // deduplicated and sorted, storing /m/./Mid.xcworkspace/ as /m/Mid.xcworkspace.
        m_defaults->setValue(key,
                             QVariantList{QStringLiteral("/z/Zeta.xcodeproj"),
                                          QStringLiteral("/a/Alpha.xcodeproj"),
                                          QStringLiteral("/a/Alpha.xcodeproj")});
        m_events->nextResponse = accepted(true);
        QVERIFY(m_store->confirmTrust(configurationAt(QStringLiteral("/m/./Mid.xcworkspace/")),
                                      ActionOrigin::ourWindow));
        const QStringList expected{QStringLiteral("/a/Alpha.xcodeproj"),
                                   QStringLiteral("/m/Mid.xcworkspace"),
                                   QStringLiteral("/z/Zeta.xcodeproj")};
        QCOMPARE(m_store->trustedContainerPaths(), expected);

        // Plain text order: capitals before small letters, digits by code, not by value.
        QVERIFY(m_store->confirmTrust(configurationAt(QStringLiteral("/a/B10.xcodeproj")),
                                      ActionOrigin::ourWindow));
        QVERIFY(m_store->confirmTrust(configurationAt(QStringLiteral("/a/B9.xcodeproj")),
                                      ActionOrigin::ourWindow));
        QVERIFY(m_store->confirmTrust(configurationAt(QStringLiteral("/a/a.xcodeproj")),
                                      ActionOrigin::ourWindow));
        QCOMPARE(m_store->trustedContainerPaths(),
                 (QStringList{QStringLiteral("/a/Alpha.xcodeproj"),
                              QStringLiteral("/a/B10.xcodeproj"),
                              QStringLiteral("/a/B9.xcodeproj"),
                              QStringLiteral("/a/a.xcodeproj"),
                              QStringLiteral("/m/Mid.xcworkspace"),
                              QStringLiteral("/z/Zeta.xcodeproj")}));
    }

    // The settings file is text: a list of one path must still read back as a list once the
    // application starts again, and paths with commas and quotes must come back whole.
    void storedListSurvivesARestart_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("one path") << QStringList{QStringLiteral("/Users/ada/App.xcodeproj")};
        QTest::newRow("commas and quotes")
                << QStringList{QStringLiteral("/Users/ada/@C.xcodeproj"),
                               QStringLiteral("/Users/ada/A, \"B\".xcodeproj")};
    }

    void storedListSurvivesARestart()
    {
        QFETCH(QStringList, paths);
        m_events->nextResponse = accepted(true);
        for (const QString &path : std::as_const(paths))
            QVERIFY(m_store->confirmTrust(configurationAt(path), ActionOrigin::ourWindow));

        // Another file name, so that no settings cache of this process answers for the file.
        const QString copy = m_folder->filePath(QStringLiteral("restarted.conf"));
        QVERIFY(QFile::copy(m_defaults->filePath(), copy));
        UserDefaults restarted(copy);
        auto events = std::make_shared<Events>();
        ProjectTrustStore again(restarted,
                                std::make_unique<RecordingHangTracking>(events),
                                [events](const ModalAlert &) {
                                    events->log << QStringLiteral("alert");
                                    return ModalAlertResponse{};
                                });
        // A single path must read back as a one-element list, and paths with commas and quotes
        // must come back unchanged.
        QCOMPARE(again.trustedContainerPaths(), paths);
        for (const QString &path : std::as_const(paths))
            QVERIFY(again.confirmTrust(configurationAt(path), ActionOrigin::ourWindow));
        QVERIFY(events->log.isEmpty());
    }

    void malformedValueReadsAsEmpty_data()
    {
        QTest::addColumn<QVariant>("value");
        // Anything but a list of strings reads as no trusted paths, including a list with a string
        // beside a number.
        QTest::newRow("a plain text") << QVariant(QStringLiteral("/Users/ada/App.xcodeproj"));
        QTest::newRow("a number") << QVariant(7);
        QTest::newRow("a list holding a number")
                << QVariant(QVariantList{QStringLiteral("/Users/ada/App.xcodeproj"), 7});
    }

    void malformedValueReadsAsEmpty()
    {
        QFETCH(QVariant, value);
        m_defaults->setValue(key, value);
        QVERIFY(m_store->trustedContainerPaths().isEmpty());
        m_events->nextResponse = accepted(true);
        // Confirming asks again and replaces the bad value with a proper one-path list.
        QVERIFY(m_store->confirmTrust(configurationAt(QStringLiteral("/Users/ada/App.xcodeproj")),
                                      ActionOrigin::ourWindow));
        QCOMPARE(m_events->alerts.size(), 1);
        QCOMPARE(m_store->trustedContainerPaths(),
                 QStringList{QStringLiteral("/Users/ada/App.xcodeproj")});
    }

    void resetForgetsEveryContainer()
    {
        m_events->nextResponse = accepted(true);
        QVERIFY(m_store->confirmTrust(configurationAt(QStringLiteral("/a/A.xcodeproj")),
                                      ActionOrigin::ourWindow));
        QVERIFY(m_store->confirmTrust(configurationAt(QStringLiteral("/b/B.xcodeproj")),
                                      ActionOrigin::ourWindow));
        // Reset removes the key itself rather than storing an empty list, and the next confirm
        // asks again.
        m_store->resetTrustedContainers();
        QVERIFY(!m_defaults->contains(key));
        m_events->alerts.clear();
        QVERIFY(m_store->confirmTrust(configurationAt(QStringLiteral("/a/A.xcodeproj")),
                                      ActionOrigin::ourWindow));
        QCOMPARE(m_events->alerts.size(), 1);
    }

    // The controller the shell hands in forwards to the process's crash-reporting client.
    void crashReporterControllerPausesAroundTheAlert()
    {
        // The counts are process-wide, so the test checks that each rises by one rather than
        // checking absolute values.
        const qint64 pauses = CrashReportingClient::appHangTrackingPauseCount();
        const qint64 resumes = CrashReportingClient::appHangTrackingResumeCount();
        bool pausedDuringAlert = false;
        ProjectTrustStore store(
                *m_defaults,
                std::make_unique<CrashReporterHangTrackingController>(),
                [&](const ModalAlert &) {
                    // Read inside the presenter, which shows tracking is paused while the alert is
                    // up.
                    pausedDuringAlert = CrashReportingClient::isAppHangTrackingPaused();
                    return ModalAlertResponse{ModalAlertResponse::secondButton, false};
                });
        QVERIFY(!store.confirmTrust(configurationAt(QStringLiteral("/a/A.xcodeproj")),
                                    ActionOrigin::ourWindow));
        QVERIFY(pausedDuringAlert);
        QVERIFY(!CrashReportingClient::isAppHangTrackingPaused());
        QCOMPARE(CrashReportingClient::appHangTrackingPauseCount(), pauses + 1);
        QCOMPARE(CrashReportingClient::appHangTrackingResumeCount(), resumes + 1);
        // Starting it starts nothing and may be asked twice.
        CrashReportingClient::start();
        CrashReportingClient::start();
        QVERIFY(CrashReportingClient::isStarted());
    }
};

QS_REGISTER_TEST(ProjectTrustStoreTest);
#include "tst_ProjectTrustStore.moc"
