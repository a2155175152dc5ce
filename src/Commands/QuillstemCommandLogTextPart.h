#pragma once

#include <QString>
#include <QStringView>

// A log text that is one stretch of a text held anyway, the live log: a stage of millions of
// characters is answered from it as it is sent, never copied whole. The stretch is followed by a
// line feed of its own when the held text ended without one.
struct QuillstemCommandLogTextPart
{
    QString held;
    qsizetype from = 0;
    qsizetype size = 0;
    bool addsLineFeed = false;

    QStringView stretch() const { return QStringView(held).sliced(from, size); }
    qsizetype length() const { return size + (addsLineFeed ? 1 : 0); }
    QString text() const
    {
        QString whole = stretch().toString();
        if (addsLineFeed)
            whole.append(u'\n');
        return whole;
    }

    bool operator==(const QuillstemCommandLogTextPart &other) const
    {
        return text() == other.text();
    }
};
