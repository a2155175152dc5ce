#include "ConfigurationWindowFixture.h"

#include "Views/Configuration/ConfigurationSidebar.h"
#include "Views/Form/ElidedText.h"

QStringList ConfigurationWindowFixture::sidebarRows() const
{
    QListWidget *list = window()->sidebar()->list();
    QStringList rows;
    for (int index = 0; index < list->count(); ++index) {
        QListWidgetItem *item = list->item(index);
        QWidget *row = list->itemWidget(item);
        if (!row) {
            rows.append(QStringLiteral("[") + item->text() + QStringLiteral("]"));
            continue;
        }
        rows.append(row->findChild<ElidedText *>(QStringLiteral("configurationRowName"))->text());
    }
    return rows;
}
