#include "SettingsSection.h"

#include "SettingsUI/SettingsSectionLabel.h"
#include "SettingsUI/SettingsStyle.h"
#include "SettingsUI/SettingsText.h"

#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr int captionPadding = 4;

} // namespace

QWidget *SettingsSection::make(const QString &title,
                               QWidget *card,
                               const QString &objectName,
                               const QString &caption)
{
    auto *section = new QWidget;
    section->setObjectName(objectName);
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new SettingsSectionLabel(title));
    layout->addWidget(card);
    if (!caption.isEmpty()) {
        auto *text = new SettingsText(
                caption, SettingsStyle::caption2Font(), SettingsText::Tone::secondary);
        text->setObjectName(objectName + QStringLiteral("Caption"));
        auto *padded = new QWidget;
        auto *paddedLayout = new QVBoxLayout(padded);
        paddedLayout->setContentsMargins(captionPadding, 0, captionPadding, 0);
        paddedLayout->addWidget(text);
        layout->addWidget(padded);
    }
    return section;
}
