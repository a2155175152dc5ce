/*
 * Tests ProjectContainer and ProjectContainerKind. It covers each kind's wire text and its parsing
 * back, and a JSON round trip through toJson and fromJson. It checks the error kind and key that
 * fromJson reports for unreadable objects, returned on the error side of its result. It also
 * checks that id() ignores the kind, while equality and qHash do not.
 */
#include "Models/ProjectContainer.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

class TestProjectContainer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kindWireText();
    void jsonRoundTrip_data();
    void jsonRoundTrip();
    void unreadableJson_data();
    void unreadableJson();
    void identityAndEquality();
};

void TestProjectContainer::kindWireText()
{
    // Parsing the wire text of each kind must give that kind back, so the two functions stay
    // inverse over both values.
    for (const auto kind : {ProjectContainerKind::project, ProjectContainerKind::workspace})
        QCOMPARE(parseProjectContainerKind(toWireText(kind)), std::optional(kind));
    QCOMPARE(toWireText(ProjectContainerKind::project), u"project"_qs);
    QCOMPARE(toWireText(ProjectContainerKind::workspace), u"workspace"_qs);
}

void TestProjectContainer::jsonRoundTrip_data()
{
    QTest::addColumn<ProjectContainer>("container");
    QTest::newRow("project") << ProjectContainer{u"/Users/dev/App/App.xcodeproj"_qs,
                                                 ProjectContainerKind::project};
    QTest::newRow("workspace") << ProjectContainer{u"/Users/dev/App/App.xcworkspace"_qs,
                                                   ProjectContainerKind::workspace};
    // A default value with an empty path must also round-trip, so fromJson does not refuse an
    // empty path.
    QTest::newRow("empty path") << ProjectContainer{};
}

void TestProjectContainer::jsonRoundTrip()
{
    QFETCH(ProjectContainer, container);
    const QJsonObject object = container.toJson();
    // Exactly two keys are written, the path and the kind, with the kind stored as its wire text.
    QCOMPARE(object.size(), 2);
    QCOMPARE(object.value(u"kind"_qs).toString(), toWireText(container.kind));
    const auto read = ProjectContainer::fromJson(object);
    QVERIFY_EXPECTED(read);
    QCOMPARE(*read, container);
}

void TestProjectContainer::unreadableJson_data()
{
    QTest::addColumn<QJsonObject>("object");
    QTest::addColumn<QString>("key");
    QTest::addColumn<JsonDecodingError::Kind>("error");
    using K = JsonDecodingError::Kind;
    const QString path = u"/Users/dev/App/App.xcodeproj"_qs;
    // Kind parsing is case-sensitive: "Project" is a string of the right type but an unknown
    // value, so invalidValue, whereas a number is wrongType.
    QTest::newRow("Project with a capital P")
            << QJsonObject{{u"path"_qs, path}, {u"kind"_qs, u"Project"_qs}} << "kind"
            << K::invalidValue;
    QTest::newRow("unknown kind") << QJsonObject{{u"path"_qs, path}, {u"kind"_qs, u"package"_qs}}
                                  << "kind" << K::invalidValue;
    QTest::newRow("numeric kind") << QJsonObject{{u"path"_qs, path}, {u"kind"_qs, 0}} << "kind"
                                  << K::wrongType;
    QTest::newRow("missing kind") << QJsonObject{{u"path"_qs, path}} << "kind" << K::missingKey;
    QTest::newRow("missing path") << QJsonObject{{u"kind"_qs, u"project"_qs}} << "path"
                                  << K::missingKey;
    // A null path counts as present but of the wrong type, unlike an absent key, which is
    // missingKey.
    QTest::newRow("null path") << QJsonObject{{u"path"_qs, QJsonValue::Null},
                                              {u"kind"_qs, u"project"_qs}}
                               << "path" << K::wrongType;
}

void TestProjectContainer::unreadableJson()
{
    QFETCH(QJsonObject, object);
    QFETCH(QString, key);
    QFETCH(JsonDecodingError::Kind, error);
    const auto read = ProjectContainer::fromJson(object);
    QVERIFY(!read.has_value());
    QCOMPARE(read.error().kind, error);
    // The error must name the offending key, so a caller can tell which field failed.
    QCOMPARE(read.error().key, key);
}

void TestProjectContainer::identityAndEquality()
{
    const ProjectContainer project{u"/p/App.xcodeproj"_qs, ProjectContainerKind::project};
    ProjectContainer sameIdentity = project;
    sameIdentity.kind = ProjectContainerKind::workspace;
    // Changing only the kind keeps id() but breaks equality and, here, also the hash, so id()
    // groups values that equality keeps apart.
    QCOMPARE(sameIdentity.id(), project.id());
    QVERIFY(sameIdentity != project);
    QVERIFY(qHash(sameIdentity) != qHash(project));
}

QS_REGISTER_TEST(TestProjectContainer);
#include "tst_ProjectContainer.moc"
