/*
 * Plants a pipe or a link to /dev/zero at a path, after making its folders and removing what stood
 * there; isValid is true only when planting succeeded. kinds and addRows give tests one data row
 * per kind.
 */
#include "PlantedEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

PlantedEntry::PlantedEntry(Kind kind, const QString &path)
{
    // When the parent folder cannot be made, the entry stays invalid.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    // Whatever stood there gives way, as a hostile process would make it.
    QFile::remove(path);
    switch (kind) {
    case Kind::pipe:
        m_pipe = std::make_unique<UnwrittenPipe>(path);
        m_isValid = m_pipe->isValid();
        return;
    case Kind::linkToZeroDevice:
        m_isValid = QFile::link(QStringLiteral("/dev/zero"), path);
        return;
    }
}

QList<std::pair<PlantedEntry::Kind, const char *>> PlantedEntry::kinds()
{
    return {{Kind::pipe, "a pipe"}, {Kind::linkToZeroDevice, "a link to /dev/zero"}};
}

void PlantedEntry::addRows()
{
    QTest::addColumn<Kind>("kind");
    for (const auto &[kind, name] : kinds())
        QTest::newRow(name) << kind;
}
