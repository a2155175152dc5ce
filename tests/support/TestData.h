#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// Recorded tool output and other files the tests read lie under tests/data.
namespace QuillstemTest {

inline QString testDataPath(const QString &relative)
{
    return QDir::cleanPath(QStringLiteral(QUILLSTEM_TEST_SOURCE_DIR "/../data/") + relative);
}

inline QByteArray readTestData(const QString &relative)
{
    QFile file(testDataPath(relative));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", qPrintable(relative));
    return file.readAll();
}

} // namespace QuillstemTest
