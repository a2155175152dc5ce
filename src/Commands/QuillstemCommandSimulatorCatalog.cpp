#include "QuillstemCommandSimulatorCatalog.h"

#include "Commands/CommandJson.h"

using namespace Qt::StringLiterals;

QJsonObject QuillstemCommandSimulatorCatalog::toJson() const
{
    return QJsonObject{
            {u"xcode"_s, xcode.toJson()},
            {u"devices"_s, CommandJson::array(devices)},
            {u"runtimes"_s, CommandJson::array(runtimes)},
            {u"deviceTypes"_s, CommandJson::array(deviceTypes)},
    };
}

JsonResult<QuillstemCommandSimulatorCatalog> QuillstemCommandSimulatorCatalog::fromJson(const QJsonObject &object)
{
    CommandJsonReader read(object);
    QuillstemCommandSimulatorCatalog catalog{
            .xcode = read.record<QuillstemCommandXcode>(u"xcode"_s),
            .devices = read.recordList<QuillstemCommandSimulator>(u"devices"_s),
            .runtimes = read.recordList<QuillstemCommandSimulatorRuntime>(u"runtimes"_s),
            .deviceTypes = read.recordList<QuillstemCommandSimulatorDeviceType>(u"deviceTypes"_s),
    };
    return read.finish(std::move(catalog));
}
