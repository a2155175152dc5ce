/*
 * Reads and writes the flat string dictionary of an XML Info.plist. read pairs each key element
 * with the next string element and passes over other value types. write lays the map out as one
 * plist dict in the map's key order.
 */
#include "InfoPlist.h"

#include "StandinFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace InfoPlist {

std::expected<QMap<QString, QString>, QString> read(const QString &path)
{
    const auto data = OwnFiles::read(path, StandinFiles::maximumSmallFileSize);
    if (!data)
        return std::unexpected(QStringLiteral("cannot read %1").arg(data.error().description()));
    QMap<QString, QString> values;
    QXmlStreamReader xml(*data);
    QString key;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("key")) {
            // A later key replaces one still waiting for its string, so a key followed by a value
            // that is not a string is dropped.
            key = xml.readElementText();
        } else if (xml.name() == QLatin1String("string") && !key.isEmpty()) {
            values.insert(key, xml.readElementText());
            key.clear();
        }
    }
    // Any XML error fails the whole read, even when some pairs were already collected.
    if (xml.hasError())
        return std::unexpected(
                QStringLiteral("%1 is not a property list: %2").arg(path, xml.errorString()));
    return values;
}

std::expected<void, QString> write(const QString &path, const QMap<QString, QString> &values)
{
    // Parent folders are created first. A failure here shows up when open fails.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    // A negative indent means tabs, here one tab per level.
    xml.setAutoFormattingIndent(-1);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("dict"));
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        xml.writeTextElement(QStringLiteral("key"), it.key());
        xml.writeTextElement(QStringLiteral("string"), it.value());
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    if (!file.commit())
        return std::unexpected(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return {};
}

} // namespace InfoPlist
