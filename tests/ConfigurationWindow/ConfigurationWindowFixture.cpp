/*
 * Reads the configuration sidebar the way a user sees it, one string per row from top to bottom. A
 * row that has a section-header child is given as its title in brackets, and any other row is
 * given as the name shown on it.
 */
#include "ConfigurationWindowFixture.h"

#include "Views/Configuration/ConfigurationSidebar.h"
#include "Views/Form/ElidedText.h"

QStringList ConfigurationWindowFixture::sidebarRows() const
{
    QListWidget *list = window()->sidebar()->list();
    QStringList rows;
    for (int index = 0; index < list->count(); ++index) {
        QWidget *row = list->itemWidget(list->item(index));
        // The header check comes first because header rows have no configurationRowName child.
        if (auto *header
            = row->findChild<ElidedText *>(QStringLiteral("configurationSectionHeader"))) {
            rows.append(QStringLiteral("[") + header->text() + QStringLiteral("]"));
            continue;
        }
        rows.append(row->findChild<ElidedText *>(QStringLiteral("configurationRowName"))->text());
    }
    return rows;
}
