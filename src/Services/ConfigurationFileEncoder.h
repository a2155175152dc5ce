#pragma once

#include "Models/ConfigurationList.h"

#include <QByteArray>
#include <QHash>
#include <QUuid>

struct ConfigurationStoreSnapshot;

// Writes "configurations.json" for a snapshot, byte for byte as the indented JSON of
// ConfigurationStoreSnapshot::toJson(), but keeps each configuration's file form until that
// configuration changes: a store of thousands of configurations changes one at a time, and
// encoding all of them again for each change is what made a change cost a frame or more.
class ConfigurationFileEncoder
{
public:
    QByteArray encode(const ConfigurationStoreSnapshot &snapshot);

private:
    struct Encoded
    {
        ConfigurationList::Element configuration;
        QByteArray bytes;
    };
    // By id; an entry counts only while its configuration is the one being written.
    QHash<QUuid, Encoded> m_encoded;
};
