/*
 * Tests the build log window's model over a real RunLogStore rooted in a temporary folder, with no
 * window. changes() replays a script of store calls and model.takeChange() questions and compares
 * the recorded answers. textAndCopyFollowTheStore checks that the model's text and copy flag
 * mirror the store and that textChanged fires. Both tests call waitForFiles on a surviving store
 * before the temporary folder is removed at scope end.
 */
#include "Platform/AppPaths.h"
#include "Services/RunLogStore.h"
#include "ViewModels/Log/LogWindowModel.h"
#include "support/ConfigurationFixtures.h"
#include "support/TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Change = LogWindowModel::Change;

namespace {

// Turns each Change into the word used in the answers column. The empty return after the switch
// covers a value outside the enum.
QString changeText(Change change)
{
    switch (change) {
    case Change::none:
        return QStringLiteral("none");
    case Change::appended:
        return QStringLiteral("appended");
    case Change::replaced:
        return QStringLiteral("replaced");
    }
    return {};
}

} // namespace

// The build log window's model over a real run log store in a temporary folder, without a
// window: what it tells the view to redraw as the log grows, is replaced or goes away.
class TestLogWindowModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changes_data()
    {
        // Steps: "begin" starts a new log, "append" adds a line, "take" asks the model what
        // changed (its answer is recorded), "drop" destroys the store.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("answers");

        // Splits on single spaces and drops empty parts, so an empty string gives an empty list.
        const auto list = [](const char *text) {
            return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        };
        // The first question always answers replaced, even with no log; asked again with nothing
        // new, it answers none.
        QTest::newRow("first look at no log") << list("take take") << list("replaced none");
        QTest::newRow("first look at a log") << list("begin append take") << list("replaced");
        // Trace: begin, then take gives replaced. One append, then take gives appended. Two
        // appends, then one take, give a single appended. A final take with no growth gives none.
        QTest::newRow("growing log: only the new part")
                << list("begin take append take append append take take")
                << list("replaced appended appended none");
        // A second begin makes the next answer replaced again, not appended.
        QTest::newRow("a new log starts over") << list("begin append take begin take append take")
                                               << list("replaced replaced appended");
        // Destroying the store makes the next answer replaced, for the now empty text, and later
        // answers none.
        QTest::newRow("store gone: empty, looked at once")
                << list("begin append take drop take take") << list("replaced replaced none");
    }

    void changes()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, answers);

        QTemporaryDir folder;
        // Held through unique_ptr so that the drop step can destroy the store while the model,
        // which holds only the raw pointer, lives on.
        auto store = std::make_unique<RunLogStore>(
                AppPaths(folder.filePath(QStringLiteral("Quillstem"))));
        LogWindowModel model(store.get());
        QStringList taken;
        // Any step other than begin, append or drop is a take.
        for (const QString &step : std::as_const(steps)) {
            if (step == QLatin1String("begin"))
                store->begin(QUuid::createUuid(), ConfigurationFixtures::configuration(u"App"_qs));
            else if (step == QLatin1String("append"))
                store->append(u"line\n");
            else if (step == QLatin1String("drop"))
                store.reset();
            else
                taken.append(changeText(model.takeChange()));
        }
        QCOMPARE(taken, answers);
        // The store may already have been dropped by the script.
        if (store)
            store->waitForFiles();
    }

    void textAndCopyFollowTheStore()
    {
        QTemporaryDir folder;
        RunLogStore store(AppPaths(folder.filePath(QStringLiteral("Quillstem"))));
        LogWindowModel model(&store);
        QVERIFY(model.text().isEmpty());
        QVERIFY(!model.canCopy());

        QSignalSpy changed(&model, &LogWindowModel::textChanged);
        store.begin(QUuid::createUuid(), ConfigurationFixtures::configuration(u"App"_qs));
        store.append(u"Build succeeded\n");
        // At least two signals, for the begin and for the append; more are allowed.
        QVERIFY(changed.size() >= 2);
        QCOMPARE(model.text(), store.text());
        QVERIFY(model.text().endsWith(u"Build succeeded\n"_qs));
        QVERIFY(model.canCopy());
        store.waitForFiles();
    }
};

QS_REGISTER_TEST(TestLogWindowModel);
#include "tst_LogWindowModel.moc"
