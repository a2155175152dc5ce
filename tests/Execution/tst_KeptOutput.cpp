#include "Execution/KeptOutput.h"
#include "support/TestMain.h"

// The bounded copy a session keeps of a launched application's output.
class TestKeptOutput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsEverythingWithinTheLimits();
    void keepsTheHeadAndATail_data();
    void keepsTheHeadAndATail();
    void charactersCutAtTheSeamsAreLeftOut();
};

void TestKeptOutput::keepsEverythingWithinTheLimits()
{
    KeptOutput kept(4, 6);
    kept.append("abc");
    kept.append("");
    kept.append("defghij");
    QCOMPARE(kept.bytes(), QByteArray("abcdefghij"));
    QVERIFY(!kept.droppedBytes());
    QCOMPARE(kept.text(), QStringLiteral("abcdefghij"));
}

void TestKeptOutput::keepsTheHeadAndATail_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("one large chunk")
            << QByteArrayList{"0123456789abcdef"} << QByteArray("0123abcdef");
    QTest::newRow("many small chunks")
            << QByteArrayList{"01", "23", "45", "67", "89", "ab", "cd", "ef"}
            << QByteArray("0123abcdef");
    QTest::newRow("head filled exactly, then much more")
            << QByteArrayList{"0123", "456789abcdefgh"} << QByteArray("0123cdefgh");
}

void TestKeptOutput::keepsTheHeadAndATail()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QByteArray, kept);
    KeptOutput output(4, 6);
    for (const QByteArray &chunk : chunks)
        output.append(chunk);
    QCOMPARE(output.bytes(), kept);
    QVERIFY(output.droppedBytes());
}

void TestKeptOutput::charactersCutAtTheSeamsAreLeftOut()
{
    KeptOutput output(4, 5);
    // "abc" then "é" split by the head's end; the tail starts inside "ü".
    output.append(QByteArray("abc\xC3\xA9xyz") + QByteArray("12345678")
                  + QByteArray("\xC3\xBC"
                               "done"));
    QVERIFY(output.droppedBytes());
    QCOMPARE(output.text(), QStringLiteral("abcdone"));
    KeptOutput clean(4, 6);
    clean.append(QByteArray("abcd") + QByteArray(20, 'x')
                 + QByteArray("\xC3\xBC"
                              "done"));
    QCOMPARE(clean.text(), QStringLiteral("abcdüdone"));
}

QS_REGISTER_TEST(TestKeptOutput);
#include "tst_KeptOutput.moc"
