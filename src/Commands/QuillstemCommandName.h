#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The closed vocabulary of commands a client may send. The wire text is the case name exactly;
// no other spelling names a command. Every case has its row in the one table of commands
// (QuillstemCommandName.cpp), which the build refuses to leave out; the cases take their values
// in order, none has a value of its own.
enum class QuillstemCommandName {
    ping,
    listConfigurations,
    showConfiguration,
    activateConfiguration,
    createConfiguration,
    deleteConfiguration,
    listSimulators,
    createSimulator,
    cloneSimulator,
    discover,
    start,
    status,
    stop,
    readLog,
    listOperations,
    showOperation,
    stopOperation,
    doctor,
    diagnoseOperation,
};

// The commands one handler of the command service answers; each group is one handler.
enum class QuillstemCommandGroup {
    app,
    discovery,
    configurations,
    runs,
    history,
    simulators,
};

QString toWireText(QuillstemCommandName name);
// Exact, case-sensitive match of one of the commands' texts; anything else is no command.
std::optional<QuillstemCommandName> commandNameFromWireText(QStringView text);
// The group whose handler answers the command.
QuillstemCommandGroup commandGroup(QuillstemCommandName name);
// Every command in declaration order, as many as the table has rows.
const QList<QuillstemCommandName> &allCommandNames();
size_t qHash(QuillstemCommandName name, size_t seed = 0) noexcept;
