#pragma once

#include "UnwrittenPipe.h"

#include <QMetaType>
#include <QString>

#include <memory>

// Something other than a regular file where a reader expects one: a pipe nobody writes to (with
// UnwrittenPipe's rescue, so that a reader that opened it fails its test instead of hanging it),
// or a link to /dev/zero, which a reader without a bound reads for ever.
class PlantedEntry
{
public:
    enum class Kind { pipe, linkToZeroDevice };

    PlantedEntry(Kind kind, const QString &path);

    bool isValid() const { return m_isValid; }
    // Something opened the pipe and blocked on it until the rescue came.
    bool rescued() const { return m_pipe && m_pipe->rescued(); }

    // Each kind with its row name, for a test's data table.
    static QList<std::pair<Kind, const char *>> kinds();
    // A data table of one column, "kind", with a row for each kind.
    static void addRows();

private:
    std::unique_ptr<UnwrittenPipe> m_pipe;
    bool m_isValid = false;
};

Q_DECLARE_METATYPE(PlantedEntry::Kind)
