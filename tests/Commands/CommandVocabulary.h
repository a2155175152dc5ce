#pragma once

#include <QStringList>

// Every command a client may send, written out as a client writes it, in declaration order: what
// the table of commands must read back and answer. A command added to the table is added here
// too; the vocabulary test and the socket test both read this list, so a command the table
// leaves out is refused on the wire and the socket test says which.
inline const QStringList &commandVocabulary()
{
    static const QStringList texts{QStringLiteral("ping"),
                                   QStringLiteral("listConfigurations"),
                                   QStringLiteral("showConfiguration"),
                                   QStringLiteral("activateConfiguration"),
                                   QStringLiteral("createConfiguration"),
                                   QStringLiteral("deleteConfiguration"),
                                   QStringLiteral("listSimulators"),
                                   QStringLiteral("createSimulator"),
                                   QStringLiteral("cloneSimulator"),
                                   QStringLiteral("discover"),
                                   QStringLiteral("start"),
                                   QStringLiteral("status"),
                                   QStringLiteral("stop"),
                                   QStringLiteral("readLog"),
                                   QStringLiteral("listOperations"),
                                   QStringLiteral("showOperation"),
                                   QStringLiteral("stopOperation"),
                                   QStringLiteral("doctor"),
                                   QStringLiteral("diagnoseOperation")};
    return texts;
}
