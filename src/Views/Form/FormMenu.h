#pragma once

#include <QList>
#include <QString>

class QComboBox;

// The pop-up menus of the configuration forms: each entry shows a title (with a symbol when it
// has one) and stands for a value the model knows it by.
namespace FormMenu {

struct Entry
{
    QString title;
    QString value;
    QString symbolName;
};

// Sized to its entries; named for tests and screen readers.
QComboBox *make(const QString &objectName, const QString &accessibleName);
// Rebuilding the entries never reports a choice: only the user's activation does. The entry
// whose value is `current` is selected, else the first.
void fill(QComboBox *box, const QList<Entry> &entries, const QString &current);

} // namespace FormMenu
