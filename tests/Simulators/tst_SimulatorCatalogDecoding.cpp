/*
 * Checks how SimulatorService::makeCatalog turns simctl's JSON listing text into a catalog. Each
 * data-driven test starts from validListing and edits one spot with replaced. It then serializes
 * the result back to text for makeCatalog, so every row differs from a decodable listing by
 * exactly one key. Wrong types must reject the whole listing and report the key path, with array
 * positions in brackets. Null or missing optional keys and unknown extra keys must still decode,
 * and text that is not a JSON object must fail as notJson.
 */
#include "CatalogJson.h"
#include "Services/SimulatorService.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

using namespace CatalogJson;

namespace {

// A listing with one of everything, each key valid; the rows below break one key at a time.
QJsonObject validListing()
{
    // The identifier "t" is reused as the device's third argument, and the runtime identifier "r"
    // reappears below as the key of the devices map, so the three sections refer to each other.
    QJsonObject fullType = deviceType(u"t"_qs, u"T"_qs, u"iPhone"_qs, u"17.0"_qs, u"18.0"_qs);
    QJsonObject fullRuntime
            = withSupported(runtime(u"r"_qs, u"iOS 18"_qs, u"iOS"_qs, u"18.0"_qs), {fullType});
    // Inserted here so the listing carries these optional keys. The optional-key rows can then
    // null or remove them, and validListingDecodes reads dataPathSize back as 1024.
    fullRuntime.insert(u"availabilityError"_qs, u"none"_qs);
    QJsonObject fullDevice = device(u"D"_qs, u"Phone"_qs, u"t"_qs);
    fullDevice.insert(u"availabilityError"_qs, u"none"_qs);
    fullDevice.insert(u"dataPathSize"_qs, 1024);
    // devices is an object keyed by runtime identifier, each holding an array, unlike devicetypes
    // and runtimes, which are arrays; the failure rows swap these shapes.
    return {{u"devicetypes"_qs, QJsonArray{fullType}},
            {u"runtimes"_qs, QJsonArray{fullRuntime}},
            {u"devices"_qs, QJsonObject{{u"r"_qs, QJsonArray{fullDevice}}}}};
}

// Replaces the value at "key.index.key..." (array positions as numbers); an undefined value
// removes the key.
QJsonValue replaced(const QJsonValue &value, QStringList path, const QJsonValue &replacement)
{
    // An empty path means the walk has reached its target, so the replacement itself is returned
    // in place of the old value.
    if (path.isEmpty())
        return replacement;
    const QString step = path.takeFirst();
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        // Array steps are positions: "runtimes.0.version" splits into runtimes, 0 and version, and
        // the 0 picks the first runtime.
        const int index = step.toInt();
        array[index] = replaced(array.at(index), path, replacement);
        return array;
    }
    // Anything that is not an array is handled as an object. A missing key yields an undefined
    // value whose toObject is empty, so a path through an absent key builds the objects on the
    // way.
    QJsonObject object = value.toObject();
    // Removal happens only at the last step. For example, devices.r.0.name with an undefined value
    // walks to the device object and drops name instead of storing undefined.
    if (path.isEmpty() && replacement.isUndefined())
        object.remove(step);
    else
        object.insert(step, replaced(object.value(step), path, replacement));
    return object;
}

} // namespace

class SimulatorCatalogDecodingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void validListingDecodes()
    {
        // Round-trips through text because makeCatalog takes the command's output as a string.
        const auto catalog = SimulatorService::makeCatalog(
                QString::fromUtf8(QJsonDocument(validListing()).toJson()));
        QVERIFY_EXPECTED(catalog);
        QCOMPARE(catalog->devices.size(), 1);
        // The integral 1024 must arrive as a qint64 inside the optional, so a present size is
        // kept.
        QCOMPARE(catalog->devices.first().dataPathSize, std::optional<qint64>(1024));
    }

    void wrongShapesFailTheWholeListing_data()
    {
        // path uses dots throughout because replaced splits on them. failingKey is written the way
        // the decoder reports keys, so "devices.r.0.udid" is expected back as "devices.r[0].udid".
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("failingKey");

        // Undefined makes replaced remove the key, while Null stores an explicit JSON null;
        // required keys are tested both ways.
        const QJsonValue removed(QJsonValue::Undefined);
        const QJsonValue null(QJsonValue::Null);
        QTest::newRow("a udid that is a number")
                << u"devices.r.0.udid"_qs << QJsonValue(42) << u"devices.r[0].udid"_qs;
        QTest::newRow("a dataPathSize that is text")
                << u"devices.r.0.dataPathSize"_qs << QJsonValue(u"1 GB"_qs)
                << u"devices.r[0].dataPathSize"_qs;
        // A fractional number is rejected even though 1024 is accepted, so a size must be
        // integral, not just any number.
        QTest::newRow("a dataPathSize with a fraction")
                << u"devices.r.0.dataPathSize"_qs << QJsonValue(1.5)
                << u"devices.r[0].dataPathSize"_qs;
        QTest::newRow("a device without a name")
                << u"devices.r.0.name"_qs << removed << u"devices.r[0].name"_qs;
        QTest::newRow("a device whose state is null")
                << u"devices.r.0.state"_qs << null << u"devices.r[0].state"_qs;
        QTest::newRow("isAvailable as text")
                << u"devices.r.0.isAvailable"_qs << QJsonValue(u"YES"_qs)
                << u"devices.r[0].isAvailable"_qs;
        // Replacing a whole element reports the element's own path, not one of its keys.
        QTest::newRow("a device that is not an object")
                << u"devices.r.0"_qs << QJsonValue(u"D"_qs) << u"devices.r[0]"_qs;
        QTest::newRow("a runtime's devices not in an array")
                << u"devices.r"_qs << QJsonValue(QJsonObject{}) << u"devices.r"_qs;
        // devices must be an object, while runtimes and devicetypes must be arrays, so each is
        // given the other shape.
        QTest::newRow("devices as an array")
                << u"devices"_qs << QJsonValue(QJsonArray{}) << u"devices"_qs;
        QTest::newRow("runtimes not an array")
                << u"runtimes"_qs << QJsonValue(QJsonObject{}) << u"runtimes"_qs;
        QTest::newRow("a runtime version that is a number")
                << u"runtimes.0.version"_qs << QJsonValue(18) << u"runtimes[0].version"_qs;
        QTest::newRow("a runtime without a platform")
                << u"runtimes.0.platform"_qs << removed << u"runtimes[0].platform"_qs;
        QTest::newRow("supported types not an array")
                << u"runtimes.0.supportedDeviceTypes"_qs << QJsonValue(u"all"_qs)
                << u"runtimes[0].supportedDeviceTypes"_qs;
        // Errors inside nested arrays name both indices, the runtime's and the supported type's.
        QTest::newRow("a supported type without a family")
                << u"runtimes.0.supportedDeviceTypes.0.productFamily"_qs << removed
                << u"runtimes[0].supportedDeviceTypes[0].productFamily"_qs;
        QTest::newRow("device types as an object")
                << u"devicetypes"_qs << QJsonValue(QJsonObject{}) << u"devicetypes"_qs;
        QTest::newRow("a minimum version that is a number")
                << u"devicetypes.0.minRuntimeVersionString"_qs << QJsonValue(17)
                << u"devicetypes[0].minRuntimeVersionString"_qs;
        QTest::newRow("a device type identifier that is null")
                << u"devicetypes.0.identifier"_qs << null << u"devicetypes[0].identifier"_qs;
    }

    void wrongShapesFailTheWholeListing()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(QString, failingKey);
        // validListing is rebuilt for each row, so one row's edit never carries into another.
        const QJsonValue broken = replaced(validListing(), path.split(u'.'), value);
        const auto catalog = SimulatorService::makeCatalog(
                QString::fromUtf8(QJsonDocument(broken.toObject()).toJson()));
        QVERIFY(!catalog);
        // Comparing the key checks that the decoder blames the broken spot and not some other key.
        QCOMPARE(catalog.error().key, failingKey);
    }

    void optionalKeysMayBeNullOrAbsent_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        // Each optional path is tried both as JSON null and removed. This covers whole top-level
        // sections as well as single keys of a device, runtime or device type.
        for (const char *path : {"devices",
                                 "devicetypes",
                                 "runtimes",
                                 "devices.r.0.deviceTypeIdentifier",
                                 "devices.r.0.isAvailable",
                                 "devices.r.0.availabilityError",
                                 "devices.r.0.dataPathSize",
                                 "runtimes.0.supportedDeviceTypes",
                                 "runtimes.0.isAvailable",
                                 "devicetypes.0.maxRuntimeVersionString"}) {
            // Row names are built from the path, e.g. "devices.r.0.dataPathSize null" and
            // "devices.r.0.dataPathSize absent".
            QTest::addRow("%s null", path)
                    << QString::fromLatin1(path) << QJsonValue(QJsonValue::Null);
            QTest::addRow("%s absent", path)
                    << QString::fromLatin1(path) << QJsonValue(QJsonValue::Undefined);
        }
        // A key the decoder does not know, holding a number, must be ignored, not rejected.
        QTest::newRow("an unknown key of any type")
                << u"devices.r.0.lastBootedAt"_qs << QJsonValue(17);
    }

    void optionalKeysMayBeNullOrAbsent()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        const QJsonValue changed = replaced(validListing(), path.split(u'.'), value);
        QVERIFY_EXPECTED(SimulatorService::makeCatalog(
                QString::fromUtf8(QJsonDocument(changed.toObject()).toJson())));
    }

    void textThatIsNoListing_data()
    {
        QTest::addColumn<QString>("output");
        // Every row here must fail with kind notJson rather than a key-level error, starting with
        // empty output.
        QTest::newRow("empty") << QString();
        QTest::newRow("an error message")
                << u"An error was encountered processing the command (domain=com.apple.CoreSimulator.SimError, code=405)"_qs;
        QTest::newRow("cut off") << u"{\"devices\" : {"_qs;
        // A JSON array and the literal null parse as JSON but are not objects, and still count as
        // notJson.
        QTest::newRow("an array") << u"[]"_qs;
        QTest::newRow("null") << u"null"_qs;
    }

    void textThatIsNoListing()
    {
        QFETCH(QString, output);
        const auto catalog = SimulatorService::makeCatalog(output);
        QVERIFY(!catalog);
        QCOMPARE(catalog.error().kind, JsonDecodingError::Kind::notJson);
    }
};

QS_REGISTER_TEST(SimulatorCatalogDecodingTest);
#include "tst_SimulatorCatalogDecoding.moc"
