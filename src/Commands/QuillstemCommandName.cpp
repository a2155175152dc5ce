#include "QuillstemCommandName.h"

#include <QHash>

using namespace Qt::StringLiterals;

QString toWireText(QuillstemCommandName name)
{
    switch (name) {
    case QuillstemCommandName::ping:
        return u"ping"_s;
    case QuillstemCommandName::listConfigurations:
        return u"listConfigurations"_s;
    case QuillstemCommandName::showConfiguration:
        return u"showConfiguration"_s;
    case QuillstemCommandName::activateConfiguration:
        return u"activateConfiguration"_s;
    case QuillstemCommandName::createConfiguration:
        return u"createConfiguration"_s;
    case QuillstemCommandName::deleteConfiguration:
        return u"deleteConfiguration"_s;
    case QuillstemCommandName::listSimulators:
        return u"listSimulators"_s;
    case QuillstemCommandName::createSimulator:
        return u"createSimulator"_s;
    case QuillstemCommandName::cloneSimulator:
        return u"cloneSimulator"_s;
    case QuillstemCommandName::discover:
        return u"discover"_s;
    case QuillstemCommandName::start:
        return u"start"_s;
    case QuillstemCommandName::status:
        return u"status"_s;
    case QuillstemCommandName::stop:
        return u"stop"_s;
    case QuillstemCommandName::readLog:
        return u"readLog"_s;
    case QuillstemCommandName::listOperations:
        return u"listOperations"_s;
    case QuillstemCommandName::showOperation:
        return u"showOperation"_s;
    case QuillstemCommandName::stopOperation:
        return u"stopOperation"_s;
    case QuillstemCommandName::doctor:
        return u"doctor"_s;
    case QuillstemCommandName::diagnoseOperation:
        return u"diagnoseOperation"_s;
    }
    return {};
}

const QList<QuillstemCommandName> &allCommandNames()
{
    static const QList<QuillstemCommandName> names = [] {
        QList<QuillstemCommandName> all;
        for (int value = 0; value <= static_cast<int>(QuillstemCommandName::diagnoseOperation);
             ++value)
            all.append(static_cast<QuillstemCommandName>(value));
        return all;
    }();
    return names;
}

std::optional<QuillstemCommandName> commandNameFromWireText(QStringView text)
{
    for (const QuillstemCommandName name : allCommandNames()) {
        if (toWireText(name) == text)
            return name;
    }
    return std::nullopt;
}

size_t qHash(QuillstemCommandName name, size_t seed) noexcept
{
    return qHash(toWireText(name), seed);
}
