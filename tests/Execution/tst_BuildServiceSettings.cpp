/*
 * Checks the side-effect-free parts of BuildService: the xcodebuild command lines it assembles for
 * building and for querying settings, and where it places derived data for each configuration. It
 * also checks how the JSON from -showBuildSettings -json becomes records, how a destination's
 * platform maps to an SDK name, how records are scored to choose the runnable application, and how
 * a chosen record becomes a BuiltProduct read from disk. Most tests follow one chain:
 * parseBuildSettings, then runnableBuildSettings or builtProduct on the records it returns.
 * Failures are compared against BuildServiceError values and their user-facing descriptions.
 */
#include "ExecutionTestSupport.h"
#include "Services/BuildService.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QTemporaryDir>

using Record = BuildService::BuildSettingsRecord;

// The build service's pure parts: its commands, the settings it reads and the product it picks.
class TestBuildServiceSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildCommand_data();
    void buildCommand();
    void settingsQueryNeverProvisions();
    void derivedDataBelongsToOneConfiguration();
    void parseRecordedSettings();
    void parseFailures_data();
    void parseFailures();
    void targetFallsBackToTargetName();
    void sdkNames_data();
    void sdkNames();
    void picksTheApplication_data();
    void picksTheApplication();
    void equalScoresKeepTheFirst();
    void builtProductFromDisk();
    void builtProductFailures();
};

// Four rows cover the provisioning rule. The two provisioning flags are expected only for a device
// destination whose configuration allows provisioning updates. A simulator or this Mac gets the
// plain actions even when the flag is set.
void TestBuildServiceSettings::buildCommand_data()
{
    QTest::addColumn<RunDestination>("destination");
    QTest::addColumn<QString>("container");
    QTest::addColumn<bool>("allowProvisioningUpdates");
    QTest::addColumn<QStringList>("actions");
    // Every row ends with these two actions; when the provisioning flags are present, they come
    // before them.
    const QStringList plain{"-hideShellScriptEnvironment", "build"};
    const QStringList provisioning{"-allowProvisioningUpdates",
                                   "-allowProvisioningDeviceRegistration",
                                   "-hideShellScriptEnvironment",
                                   "build"};
    QTest::newRow("simulator, project")
            << simulatorDestination() << "/Users/me/App/App.xcodeproj" << true << plain;
    QTest::newRow("device allowing provisioning updates, workspace")
            << deviceDestination() << "/Users/me/App/App.xcworkspace" << true << provisioning;
    QTest::newRow("device without provisioning updates")
            << deviceDestination() << "/Users/me/App/App.xcodeproj" << false << plain;
    QTest::newRow("this Mac, whatever the flag")
            << macDestination() << "/Users/me/App/App.xcodeproj" << true << plain;
}

// Checks the full argument vector: the container flag, scheme, configuration, destination id, a
// destination timeout of 20 and the derived-data path, followed by whatever buildActionArguments
// returned. The working folder is the container's parent, and DEVELOPER_DIR comes from the
// configuration's Xcode.
void TestBuildServiceSettings::buildCommand()
{
    QFETCH(RunDestination, destination);
    QFETCH(QString, container);
    QFETCH(bool, allowProvisioningUpdates);
    QFETCH(QStringList, actions);
    RunnerConfiguration configuration = sampleConfiguration(destination, container);
    configuration.allowProvisioningUpdates = allowProvisioningUpdates;
    const Command command
            = BuildService::xcodebuildCommand(configuration,
                                              "/data/DerivedData/ID",
                                              BuildService::buildActionArguments(configuration));
    QCOMPARE(command.executableURL,
             QUrl::fromLocalFile("/Applications/Xcode.app/Contents/Developer/usr/bin/xcodebuild"));
    // A path ending in .xcworkspace is expected with -workspace; any other path, here an
    // .xcodeproj, with -project.
    const QString containerFlag = container.endsWith(".xcworkspace") ? "-workspace" : "-project";
    QCOMPARE(command.arguments,
             QStringList({containerFlag,
                          container,
                          "-scheme",
                          "App",
                          "-configuration",
                          "Debug",
                          "-destination",
                          "id=" + destination.identifier,
                          "-destination-timeout",
                          "20",
                          "-derivedDataPath",
                          "/data/DerivedData/ID"})
                     + actions);
    QCOMPARE(command.currentDirectoryURL, QUrl::fromLocalFile("/Users/me/App"));
    QCOMPARE(command.environment.value("DEVELOPER_DIR"), configuration.xcode.developerDirectory);
}

// The settings query uses the same command builder with settingsActionArguments. The provisioning
// flags stay out even when a device configuration allows them.
void TestBuildServiceSettings::settingsQueryNeverProvisions()
{
    RunnerConfiguration configuration = sampleConfiguration(deviceDestination());
    configuration.allowProvisioningUpdates = true;
    const Command query = BuildService::xcodebuildCommand(
            configuration, "/dd", BuildService::settingsActionArguments());
    // The first twelve arguments are the shared prefix checked in buildCommand: six flag and value
    // pairs, from the container to -derivedDataPath. The query's own actions therefore start at
    // index 12.
    QCOMPARE(query.arguments.mid(12), QStringList({"-showBuildSettings", "-json"}));
    QVERIFY(!query.arguments.contains("-allowProvisioningUpdates"));
}

// The derived-data folder is keyed by the configuration's id alone. It is DerivedData under the
// app folder, then the id in upper case without braces.
void TestBuildServiceSettings::derivedDataBelongsToOneConfiguration()
{
    const BuildService service(AppPaths("/data/Quillstem"));
    RunnerConfiguration first = sampleConfiguration(simulatorDestination());
    RunnerConfiguration second = first;
    second.id = QUuid("{0b8c2f64-1d2e-4a5b-9c8d-7e6f5a4b3c2d}");
    QCOMPARE(service.derivedDataPath(first),
             QStringLiteral("/data/Quillstem/DerivedData/3F2504E0-4F89-11D3-9A0C-0305E82C3301"));
    first.scheme = "Other"; // edits keep the folder
    QCOMPARE(service.derivedDataPath(first),
             QStringLiteral("/data/Quillstem/DerivedData/3F2504E0-4F89-11D3-9A0C-0305E82C3301"));
    // A copy that differs only in its id gets a different folder, so these two configurations
    // don't share build output.
    QVERIFY(service.derivedDataPath(second) != service.derivedDataPath(first));
}

void TestBuildServiceSettings::parseRecordedSettings()
{
    // Of the recorded entries, the one without buildSettings is dropped, which leaves three
    // records with the app last.
    const auto records = BuildService::parseBuildSettings(
            QString::fromUtf8(readExecutionTestData("build-settings-app-and-extension.json")));
    QVERIFY_EXPECTED(records);
    // The entry without build settings is skipped.
    QCOMPARE(records->size(), 3);
    QCOMPARE(records->at(2).target, QStringLiteral("App"));
    QCOMPARE(records->at(2).settings.value("FULL_PRODUCT_NAME"), QStringLiteral("App.app"));
    // Values that are not texts are taken in their plain rendering.
    QCOMPARE(records->at(2).settings.value("BUILD_NUMBER"), QStringLiteral("42"));
    // A JSON boolean comes through as the text true, just as the number above comes through as 42.
    QCOMPARE(records->at(2).settings.value("ENABLE_PREVIEWS"), QStringLiteral("true"));
}

// The rows split the two failure kinds. JSON that parses but isn't an array of objects is
// malformedBuildSettings. Text that isn't JSON at all, including empty output, is
// unreadableBuildSettings.
void TestBuildServiceSettings::parseFailures_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("isMalformed");
    QTest::newRow("an object instead of an array")
            << R"({"target": "App", "buildSettings": {}})" << true;
    QTest::newRow("an array holding a text") << R"(["App"])" << true;
    QTest::newRow("not JSON at all")
            << "xcodebuild: error: The project named \"App\" does not contain a scheme" << false;
    QTest::newRow("empty output") << "" << false;
}

void TestBuildServiceSettings::parseFailures()
{
    QFETCH(QString, output);
    QFETCH(bool, isMalformed);
    const auto records = BuildService::parseBuildSettings(output);
    QVERIFY(!records);
    // Only the malformed case has a fixed description; the unreadable one is only required to be
    // non-empty.
    if (isMalformed) {
        QCOMPARE(records.error(), BuildServiceError::malformedBuildSettings());
        QCOMPARE(records.error().description(),
                 QStringLiteral("Xcode returned build settings in an unexpected format."));
    } else {
        QCOMPARE(records.error().kind, BuildServiceError::Kind::unreadableBuildSettings);
        QVERIFY(!records.error().description().isEmpty());
    }
}

// When an entry has no target key, TARGET_NAME from its settings is used instead. A target that
// isn't a string yields an empty name rather than a parse failure.
void TestBuildServiceSettings::targetFallsBackToTargetName()
{
    const auto records = BuildService::parseBuildSettings(
            R"([{"buildSettings": {"TARGET_NAME": "Named"}}, {"target": 7, "buildSettings": {}}])");
    QVERIFY_EXPECTED(records);
    QCOMPARE(records->at(0).target, QStringLiteral("Named"));
    QCOMPARE(records->at(1).target, QString());
    // An empty array parses; it holds no runnable product.
    const auto empty = BuildService::parseBuildSettings("[]");
    QVERIFY_EXPECTED(empty);
    // runnableBuildSettings returns an empty optional when there are no records to choose from.
    QVERIFY(!BuildService::runnableBuildSettings(*empty, simulatorDestination(), "App"));
}

// Each platform text maps to its SDK only on an exact match of the whole text. Anything unmatched,
// such as DriverKit or an iOS platform with extra words, falls back to macosx.
void TestBuildServiceSettings::sdkNames_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("sdk");
    QTest::newRow("iOS Simulator") << "iOS Simulator"
                                   << "iphonesimulator";
    QTest::newRow("iOS") << "iOS"
                         << "iphoneos";
    QTest::newRow("tvOS Simulator") << "tvOS Simulator"
                                    << "appletvsimulator";
    QTest::newRow("tvOS") << "tvOS"
                          << "appletvos";
    QTest::newRow("watchOS Simulator") << "watchOS Simulator"
                                       << "watchsimulator";
    QTest::newRow("watchOS") << "watchOS"
                             << "watchos";
    QTest::newRow("visionOS Simulator") << "visionOS Simulator"
                                        << "xrsimulator";
    QTest::newRow("visionOS") << "visionOS"
                              << "xros";
    QTest::newRow("macOS") << "macOS"
                           << "macosx";
    QTest::newRow("anything else") << "DriverKit"
                                   << "macosx";
    QTest::newRow("iOS with more words is not the device") << "iOS (Designed for iPad)"
                                                           << "macosx";
}

void TestBuildServiceSettings::sdkNames()
{
    QFETCH(QString, platform);
    QFETCH(QString, sdk);
    // Only the platform of a default destination is set, so each expected name follows from the
    // platform text alone.
    RunDestination destination;
    destination.platform = platform;
    QCOMPARE(BuildService::sdkPlatformName(destination), sdk);
}

// An app is chosen over its extensions. Where a file has one app target per platform, the one
// matching the destination's SDK is chosen. A file with no app yields an empty target.
void TestBuildServiceSettings::picksTheApplication_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<RunDestination>("destination");
    QTest::addColumn<QString>("target");
    QTest::newRow("the app, not its extensions")
            << "build-settings-app-and-extension.json" << simulatorDestination() << "App";
    QTest::newRow("the simulator's platform wins")
            << "build-settings-two-platforms.json" << simulatorDestination() << "App iOS";
    QTest::newRow("this Mac's platform wins")
            << "build-settings-two-platforms.json" << macDestination() << "App macOS";
    QTest::newRow("framework, tests and an extension only")
            << "build-settings-no-app.json" << simulatorDestination() << "";
}

void TestBuildServiceSettings::picksTheApplication()
{
    QFETCH(QString, file);
    QFETCH(RunDestination, destination);
    QFETCH(QString, target);
    const auto records
            = BuildService::parseBuildSettings(QString::fromUtf8(readExecutionTestData(file)));
    QVERIFY_EXPECTED(records);
    // The scheme name App is passed as the last argument, as productScore also takes it.
    const auto chosen = BuildService::runnableBuildSettings(*records, destination, "App");
    // An empty expected target means that no record may be chosen.
    QCOMPARE(chosen ? chosen->target : QString(), target);
}

// Two records with identical settings tie, and the earlier one is kept.
void TestBuildServiceSettings::equalScoresKeepTheFirst()
{
    const QMap<QString, QString> settings{{"WRAPPER_EXTENSION", "app"},
                                          {"FULL_PRODUCT_NAME", "X.app"}};
    const QList<Record> records{{"First", settings}, {"Second", settings}};
    QCOMPARE(BuildService::runnableBuildSettings(records, simulatorDestination(), "App")->target,
             QStringLiteral("First"));
    // The tied record scores 0 against iphonesimulator and App, though it has an app wrapper
    // extension and an .app product name. It is still returned above because nothing scores
    // higher.
    QCOMPARE(BuildService::productScore(records.first(), "iphonesimulator", "App"), 0);
    Record full{"App",
                {{"PLATFORM_NAME", "iphonesimulator"},
                 {"MACH_O_TYPE", "mh_execute"},
                 {"PRODUCT_TYPE", "com.apple.product-type.application"},
                 {"SKIP_INSTALL", "NO"}}};
    // 175 is the score for a record carrying the matching platform, an executable Mach-O type, the
    // application product type and SKIP_INSTALL NO, with its target equal to the scheme.
    QCOMPARE(BuildService::productScore(full, "iphonesimulator", "App"), 175);
    full.target = "Other";
    full.settings.insert("TARGET_NAME", "App");
    // Renaming the target but setting TARGET_NAME to App keeps the score at 175, so a TARGET_NAME
    // match counts the same as the target field.
    QCOMPARE(BuildService::productScore(full, "iphonesimulator", "App"), 175);
}

// builtProduct joins TARGET_BUILD_DIR and FULL_PRODUCT_NAME into the bundle path, with or without
// a trailing slash. When the settings' identifier is empty, it takes one from the bundle's
// Info.plist instead.
void TestBuildServiceSettings::builtProductFromDisk()
{
    QTemporaryDir folder;
    const QString products = folder.filePath("Build/Products/Debug");
    QVERIFY(QDir().mkpath(products + "/Mac.app/Contents"));
    QVERIFY(QDir().mkpath(products + "/Phone.app"));
    QFile::copy(executionTestData("listapps.xml"),
                products + "/Phone.app/Info.plist"); // no CFBundleIdentifier at its top
    {
        QFile info(products + "/Mac.app/Contents/Info.plist");
        QVERIFY(info.open(QIODevice::WriteOnly));
        // This is an old-style text property list. For the Mac bundle the plist is read from
        // Contents, and its CFBundleIdentifier replaces the empty PRODUCT_BUNDLE_IDENTIFIER.
        info.write("{ CFBundleIdentifier = com.example.FromPlist; CFBundleExecutable = Mac; }");
    }
    Record mac{"Mac",
               {{"TARGET_BUILD_DIR", products + "/"},
                {"FULL_PRODUCT_NAME", "Mac.app"},
                {"PLATFORM_NAME", "macosx"},
                {"EXECUTABLE_PATH", "Mac.app/Contents/MacOS/Mac"},
                {"PRODUCT_BUNDLE_IDENTIFIER", ""}}};
    // The derived-data folder passed here comes back as the last field of the product.
    const auto product = BuildService::builtProduct(mac, folder.path());
    QVERIFY_EXPECTED(product);
    // EXECUTABLE_PATH is resolved against the build folder, and the platform name is copied from
    // PLATFORM_NAME.
    QCOMPARE(*product,
             (BuiltProduct{QUrl::fromLocalFile(products + "/Mac.app"),
                           QUrl::fromLocalFile(products + "/Mac.app/Contents/MacOS/Mac"),
                           "com.example.FromPlist",
                           "Mac",
                           "macosx",
                           QUrl::fromLocalFile(folder.path())}));

    // There is no identifier in the settings, and the Info.plist has none at its top level, so the
    // call fails with a message naming the bundle.
    Record phone{"Phone", {{"TARGET_BUILD_DIR", products}, {"FULL_PRODUCT_NAME", "Phone.app"}}};
    const auto unnamed = BuildService::builtProduct(phone, folder.path());
    QVERIFY(!unnamed);
    QCOMPARE(unnamed.error().description(),
             QStringLiteral("Quillstem could not determine the bundle identifier for Phone.app."));
    // Once the setting supplies the identifier, the missing EXECUTABLE_PATH and PLATFORM_NAME only
    // leave those fields empty.
    phone.settings.insert("PRODUCT_BUNDLE_IDENTIFIER", "com.example.Phone");
    const auto named = BuildService::builtProduct(phone, folder.path());
    QVERIFY_EXPECTED(named);
    QCOMPARE(named->executableURL, std::nullopt);
    QCOMPARE(named->platformName, QString());
}

void TestBuildServiceSettings::builtProductFailures()
{
    // When the build folder doesn't exist, the error reports the joined bundle path as not found.
    const Record missing{
            "App",
            {{"TARGET_BUILD_DIR", "/nonexistent/Products"}, {"FULL_PRODUCT_NAME", "App.app"}}};
    const auto absent = BuildService::builtProduct(missing, "/dd");
    QVERIFY(!absent);
    QCOMPARE(absent.error().description(),
             QStringLiteral("Xcode reported a successful build, but the app was not found at "
                            "/nonexistent/Products/App.app."));
    // A record without TARGET_BUILD_DIR counts as malformed settings, not as a missing app.
    const Record incomplete{"App", {{"FULL_PRODUCT_NAME", "App.app"}}};
    QCOMPARE(BuildService::builtProduct(incomplete, "/dd").error(),
             BuildServiceError::malformedBuildSettings());
    // noRunnableProduct puts both the scheme name and the destination's platform text into its
    // description.
    QCOMPARE(BuildServiceError::noRunnableProduct("Widgets", "iOS Simulator").description(),
             QStringLiteral("The Widgets scheme did not produce a launchable .app for iOS "
                            "Simulator. Framework, test, and "
                            "extension-only schemes cannot be run."));
}

QS_REGISTER_TEST(TestBuildServiceSettings);
#include "tst_BuildServiceSettings.moc"
