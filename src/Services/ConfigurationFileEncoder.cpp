/*
 * Encodes a snapshot by serialising everything but its configurations, then splicing each
 * configuration's indented bytes where the empty array sits in that document. Bytes are kept by id
 * and reused when a configuration is the same shared element or compares equal, so only changed
 * ones are encoded again.
 */
#include "ConfigurationFileEncoder.h"

#include "Models/IndentedJson.h"
#include "Services/ConfigurationStoreSnapshot.h"

namespace {

// Where the configurations go in the document written without them.
const QByteArray emptyConfigurations = QByteArrayLiteral("\"configurations\": [\n    ]");

} // namespace

QByteArray ConfigurationFileEncoder::encode(const ConfigurationStoreSnapshot &snapshot)
{
    ConfigurationStoreSnapshot rest = snapshot;
    rest.configurations.clear();
    const QByteArray document = Json::toIndentedJson(rest.toJson());
    // Without that empty-array text, the whole snapshot is encoded directly and the kept bytes
    // stay as they were.
    const qsizetype slot = document.indexOf(emptyConfigurations);
    if (snapshot.configurations.isEmpty() || slot < 0)
        return slot < 0 ? Json::toIndentedJson(snapshot.toJson()) : document;

    QHash<QUuid, Encoded> encoded;
    encoded.reserve(snapshot.configurations.size());
    QList<QByteArray> elements;
    elements.reserve(snapshot.configurations.size());
    qsizetype size = document.size();
    for (qsizetype index = 0; index < snapshot.configurations.size(); ++index) {
        const ConfigurationList::Element &configuration = snapshot.configurations.shared(index);
        auto kept = m_encoded.constFind(configuration->id);
        // The configurations a change left alone are the very ones encoded last time.
        const bool unchanged = kept != m_encoded.constEnd()
                && (kept->configuration == configuration || *kept->configuration == *configuration);
        QByteArray bytes
                = unchanged ? kept->bytes : Json::toIndentedJson(configuration->toJson(), 2);
        // Two more bytes per element cover its ",\n" separator.
        size += bytes.size() + 2;
        elements.append(bytes);
        encoded.insert(configuration->id, Encoded{configuration, std::move(bytes)});
    }
    // Replaced rather than merged, so configurations no longer in the snapshot lose their kept
    // bytes.
    m_encoded = std::move(encoded);

    QByteArray out;
    out.reserve(size + 16);
    out.append(QByteArrayView(document).first(slot));
    out.append("\"configurations\": [\n");
    for (qsizetype index = 0; index < elements.size(); ++index) {
        if (index > 0)
            out.append(",\n");
        out.append(elements.at(index));
    }
    out.append("\n    ]");
    out.append(QByteArrayView(document).sliced(slot + emptyConfigurations.size()));
    return out;
}
