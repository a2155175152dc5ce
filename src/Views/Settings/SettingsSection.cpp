/*
 * Stacks a section label, the card and an optional caption vertically, with no outer margins and 8
 * between them. The section takes the given object name, and the caption takes that name plus
 * "Caption".
 */
#include "SettingsSection.h"

#include "WidgetKit/KitStyle.h"
#include "WidgetKit/SectionLabel.h"
#include "WidgetKit/TextBlock.h"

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
    layout->addWidget(new SectionLabel(title));
    layout->addWidget(card);
    // An empty caption adds no widget, so the card is the last item.
    if (!caption.isEmpty()) {
        auto *text = new TextBlock(caption, KitStyle::caption2Font(), TextBlock::Tone::secondary);
        text->setObjectName(objectName + QStringLiteral("Caption"));
        // The caption is wrapped so that it is indented by 4 on both sides, while the label and
        // the card reach the edges.
        auto *padded = new QWidget;
        auto *paddedLayout = new QVBoxLayout(padded);
        paddedLayout->setContentsMargins(captionPadding, 0, captionPadding, 0);
        paddedLayout->addWidget(text);
        layout->addWidget(padded);
    }
    return section;
}
