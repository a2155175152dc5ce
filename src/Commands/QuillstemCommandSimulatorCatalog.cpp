/*
 * Builds the catalog record from one Xcode installation and one SimulatorCatalog, and writes it to
 * JSON and reads it back. A local template converts each list element with the target record's own
 * from, keeping the order. toJson and fromJson handle the same four keys.
 */
#include "QuillstemCommandSimulatorCatalog.h"

#include "Commands/CommandJson.h"

using namespace Qt::StringLiterals;

namespace {

// Requires a static Record::from(Value). Reserving first means appending never reallocates; an
// empty input gives an empty list.
template<typename Record, typename Value>
QList<Record> converted(const QList<Value> &values)
{
    QList<Record> records;
    records.reserve(values.size());
    for (const Value &value : values)
        records.append(Record::from(value));
    return records;
}

} // namespace

QuillstemCommandSimulatorCatalog QuillstemCommandSimulatorCatalog::from(
        const XcodeInstallation &installation, const SimulatorCatalog &catalog)
{
    return {.xcode = QuillstemCommandXcode::from(installation),
            .devices = converted<QuillstemCommandSimulator>(catalog.devices),
            .runtimes = converted<QuillstemCommandSimulatorRuntime>(catalog.runtimes),
            .deviceTypes = converted<QuillstemCommandSimulatorDeviceType>(catalog.deviceTypes)};
}

QJsonObject QuillstemCommandSimulatorCatalog::toJson() const
{
    // All four keys are written even when a list is empty, and fromJson reads each of them as
    // required.
    return QJsonObject{
            {u"xcode"_s, xcode.toJson()},
            {u"devices"_s, CommandJson::array(devices)},
            {u"runtimes"_s, CommandJson::array(runtimes)},
            {u"deviceTypes"_s, CommandJson::array(deviceTypes)},
    };
}

JsonResult<QuillstemCommandSimulatorCatalog> QuillstemCommandSimulatorCatalog::fromJson(
        const QJsonObject &object)
{
    CommandJsonReader read(object);
    // The lists are read as records of the element types, and finish decides success for the whole
    // catalog.
    QuillstemCommandSimulatorCatalog catalog{
            .xcode = read.record<QuillstemCommandXcode>(u"xcode"_s),
            .devices = read.recordList<QuillstemCommandSimulator>(u"devices"_s),
            .runtimes = read.recordList<QuillstemCommandSimulatorRuntime>(u"runtimes"_s),
            .deviceTypes = read.recordList<QuillstemCommandSimulatorDeviceType>(u"deviceTypes"_s),
    };
    return read.finish(std::move(catalog));
}
