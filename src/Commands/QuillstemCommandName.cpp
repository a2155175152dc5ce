#include "QuillstemCommandName.h"

#include <QHash>

namespace {

using Name = QuillstemCommandName;
using Group = QuillstemCommandGroup;

struct CommandRow
{
    QStringView wireText;
    Group group;
};

// The one table of commands: each case's wire text and the group that answers it. The switch has
// no default, so a case added to the enum without its row here does not compile (switch warnings
// are errors), and a row names a case or does not compile either. The list of every command is
// counted from these rows, so the socket's reading of a request knows each case the handlers do.
constexpr std::optional<CommandRow> row(Name name)
{
    switch (name) {
    case Name::ping:
        return CommandRow{u"ping", Group::app};
    case Name::listConfigurations:
        return CommandRow{u"listConfigurations", Group::configurations};
    case Name::showConfiguration:
        return CommandRow{u"showConfiguration", Group::configurations};
    case Name::activateConfiguration:
        return CommandRow{u"activateConfiguration", Group::configurations};
    case Name::createConfiguration:
        return CommandRow{u"createConfiguration", Group::configurations};
    case Name::deleteConfiguration:
        return CommandRow{u"deleteConfiguration", Group::configurations};
    case Name::listSimulators:
        return CommandRow{u"listSimulators", Group::simulators};
    case Name::createSimulator:
        return CommandRow{u"createSimulator", Group::simulators};
    case Name::cloneSimulator:
        return CommandRow{u"cloneSimulator", Group::simulators};
    case Name::discover:
        return CommandRow{u"discover", Group::discovery};
    case Name::start:
        return CommandRow{u"start", Group::runs};
    case Name::status:
        return CommandRow{u"status", Group::app};
    case Name::stop:
        return CommandRow{u"stop", Group::runs};
    case Name::readLog:
        return CommandRow{u"readLog", Group::history};
    case Name::listOperations:
        return CommandRow{u"listOperations", Group::history};
    case Name::showOperation:
        return CommandRow{u"showOperation", Group::history};
    case Name::stopOperation:
        return CommandRow{u"stopOperation", Group::runs};
    case Name::doctor:
        return CommandRow{u"doctor", Group::app};
    case Name::diagnoseOperation:
        return CommandRow{u"diagnoseOperation", Group::history};
    }
    // A value past the last case: where the count of commands stops.
    return std::nullopt;
}

constexpr int commandCount()
{
    int count = 0;
    while (row(static_cast<Name>(count)))
        ++count;
    return count;
}

constexpr int commandsInTable = commandCount();

CommandRow rowOf(Name name)
{
    // Only a number cast to the enum past its last case has no row; it names no command.
    return row(name).value_or(CommandRow{QStringView(), Group::app});
}

} // namespace

QString toWireText(QuillstemCommandName name)
{
    // The table's texts are literals, so the text borrows them rather than copying.
    const QStringView text = rowOf(name).wireText;
    return QString::fromRawData(text.data(), text.size());
}

QuillstemCommandGroup commandGroup(QuillstemCommandName name)
{
    return rowOf(name).group;
}

const QList<QuillstemCommandName> &allCommandNames()
{
    static const QList<QuillstemCommandName> names = [] {
        QList<QuillstemCommandName> all;
        for (int value = 0; value < commandsInTable; ++value)
            all.append(static_cast<QuillstemCommandName>(value));
        return all;
    }();
    return names;
}

std::optional<QuillstemCommandName> commandNameFromWireText(QStringView text)
{
    for (const QuillstemCommandName name : allCommandNames()) {
        if (rowOf(name).wireText == text)
            return name;
    }
    return std::nullopt;
}

size_t qHash(QuillstemCommandName name, size_t seed) noexcept
{
    return qHash(rowOf(name).wireText, seed);
}
