#pragma once

#include <QByteArray>

// Expected wire texts are written with ' for " so that they stay readable (and out of moc's way,
// which skips files with raw strings); no fixture contains an apostrophe of its own.
inline QByteArray wire(const char *text)
{
    QByteArray bytes(text);
    bytes.replace('\'', '"');
    return bytes;
}
