/*
 * Creates and fills the form's combo boxes. Each entry's value is stored as the item's data, and
 * the entries' symbols go to PaletteFollower as a list that runs in step with the items.
 */
#include "FormMenu.h"

#include "Look/SymbolImages.h"
#include "WidgetKit/PaletteFollower.h"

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
    // The blocker keeps clear, addItem and setCurrentIndex from emitting index-change signals
    // while the entries are rebuilt.
    const QSignalBlocker blocker(box);
    box->clear();
    QList<QIcon> symbols;
    for (const Entry &entry : entries) {
        box->addItem(entry.title, entry.value);
        symbols.append(entry.symbolName.isEmpty() ? QIcon() : SymbolImages::icon(entry.symbolName));
    }
    // Symbols in the colour of the menu's text, in either appearance.
    PaletteFollower::setSymbols(box, symbols);
    // findData gives -1 when no entry has the value `current`; std::max turns that into 0, the
    // first entry.
    box->setCurrentIndex(std::max(0, box->findData(current)));
}

} // namespace FormMenu
