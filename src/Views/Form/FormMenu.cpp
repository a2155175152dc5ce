#include "FormMenu.h"

#include "Look/SymbolImages.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <algorithm>

namespace FormMenu {

QComboBox *make(const QString &objectName, const QString &accessibleName)
{
    auto *result = new QComboBox;
    result->setObjectName(objectName);
    result->setAccessibleName(accessibleName);
    result->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return result;
}

void fill(QComboBox *box, const QList<Entry> &entries, const QString &current)
{
    const QSignalBlocker blocker(box);
    box->clear();
    for (const Entry &entry : entries) {
        if (entry.symbolName.isEmpty())
            box->addItem(entry.title, entry.value);
        else
            box->addItem(SymbolImages::icon(entry.symbolName), entry.title, entry.value);
    }
    box->setCurrentIndex(std::max(0, box->findData(current)));
}

} // namespace FormMenu
