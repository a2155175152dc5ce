#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The closed vocabulary of commands a client may send. The wire text is the case name exactly;
// no other spelling names a command.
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

QString toWireText(QuillstemCommandName name);
// Exact, case-sensitive match of one of the nineteen texts; anything else is no command.
std::optional<QuillstemCommandName> commandNameFromWireText(QStringView text);
// Every command in declaration order.
const QList<QuillstemCommandName> &allCommandNames();
size_t qHash(QuillstemCommandName name, size_t seed = 0) noexcept;
