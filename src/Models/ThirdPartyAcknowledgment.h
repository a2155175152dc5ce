#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// One outside library this build is made of, as the About pane credits it.
struct ThirdPartyAcknowledgment
{
    QString name;
    QString creator;
    QString licenseName;
    QUrl projectURL;

    // Fixed for the life of the process, in the order the About pane lists them.
    static const QList<ThirdPartyAcknowledgment> &all();

    bool operator==(const ThirdPartyAcknowledgment &) const = default;
};
