#include "SettingsSection.h"

#include "SettingsUI/SettingsSectionLabel.h"

#include <QVBoxLayout>
#include <QWidget>

QWidget *SettingsSection::make(const QString &title, QWidget *card, const QString &objectName)
{
    auto *section = new QWidget;
    section->setObjectName(objectName);
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new SettingsSectionLabel(title));
    layout->addWidget(card);
    return section;
}
