/*
 * Builds the credit list once, in a function-local static, and returns it by reference.
 */
#include "ThirdPartyAcknowledgment.h"

const QList<ThirdPartyAcknowledgment> &ThirdPartyAcknowledgment::all()
{
    // What this build links, each under the license it is used under here.
    static const QList<ThirdPartyAcknowledgment> list{
            {QStringLiteral("Qt"),
             QStringLiteral("The Qt Company"),
             QStringLiteral("GNU Lesser General Public License v3.0"),
             QUrl(QStringLiteral("https://www.qt.io"))},
            {QStringLiteral("QCoro"),
             QStringLiteral("Daniel Vrátil"),
             QStringLiteral("MIT License"),
             QUrl(QStringLiteral("https://github.com/qcoro/qcoro"))},
            {QStringLiteral("libplist"),
             QStringLiteral("libimobiledevice"),
             QStringLiteral("GNU Lesser General Public License v2.1"),
             QUrl(QStringLiteral("https://github.com/libimobiledevice/libplist"))},
    };
    // C++ initializes the static on the first call only, even when first calls are concurrent, so
    // the reference stays valid for the rest of the process.
    return list;
}
