/*
 * Builds socket errors through one factory per kind, each filling only the fields that kind uses,
 * and turns them into sentences for the user.
 */
#include "QuillstemSocketError.h"

#include <cstring>

QuillstemSocketError QuillstemSocketError::pathTooLong(const QString &path)
{
    return {Kind::pathTooLong, path, {}, 0};
}

QuillstemSocketError QuillstemSocketError::systemCall(const QString &step, int errorNumber)
{
    return {Kind::systemCall, {}, step, errorNumber};
}

QuillstemSocketError QuillstemSocketError::requestTooLarge()
{
    return {Kind::requestTooLarge, {}, {}, 0};
}

QuillstemSocketError QuillstemSocketError::emptyResponse()
{
    return {Kind::emptyResponse, {}, {}, 0};
}

QString QuillstemSocketError::description() const
{
    switch (kind) {
    case Kind::pathTooLong:
        return QStringLiteral("The Quillstem socket path is too long: ") + path;
    case Kind::systemCall:
        // Names the failed step and the system's text for its error number, as for step "read"
        // with ETIMEDOUT after a deadline.
        return QStringLiteral("Quillstem socket %1 failed: %2")
                .arg(step, QString::fromLocal8Bit(std::strerror(errorNumber)));
    case Kind::requestTooLarge:
        return QStringLiteral("The Quillstem command message exceeded the allowed size.");
    case Kind::emptyResponse:
        return QStringLiteral("Quillstem closed the command connection without a response.");
    }
    // A kind outside the enumerators describes itself as an empty string.
    return {};
}
