#pragma once

#include <QByteArray>
#include <QString>

// Expected wire texts are written with ' for " so that they stay readable (and out of moc's way,
// which skips files with raw strings); no fixture contains an apostrophe of its own.
inline QByteArray wire(const char *text)
{
    QByteArray bytes(text);
    bytes.replace('\'', '"');
    return bytes;
}

// The request and invocation identifiers the protocol tests send, as they are written on the wire.
inline const QString requestID = QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF");
inline const QString invocationID = QStringLiteral("0E984725-C51C-4BF4-9960-E1C80E27ABA0");
