#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// A dialog that asks the user to pick one of a few ways to go on, always with its title shown,
// its options in order and "Cancel" last.
struct SettingsChoice
{
    struct Option
    {
        QString title;
        bool isEnabled = true;
    };

    QString title;
    QString message;
    QList<Option> options;

    // The index of the option chosen; none for "Cancel". Tests hand in their own answer.
    using Ask = std::function<std::optional<qsizetype>(QWidget *parent,
                                                       const SettingsChoice &choice)>;

    // A modal message box on the parent's window, its texts plain.
    static std::optional<qsizetype> askWithMessageBox(QWidget *parent,
                                                      const SettingsChoice &choice);
};
