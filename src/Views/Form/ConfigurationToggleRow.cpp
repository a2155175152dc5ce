/*
 * Builds a row with a title and a wrapping caption stacked at the leading edge, capped at 420
 * wide, and a ToggleSwitch at the top of the trailing edge. The switch itself holds the value. A
 * guard flag, raised only inside setOn(), keeps programmatic changes from reaching isOnChanged, so
 * only the user's flips are reported.
 */
#include "ConfigurationToggleRow.h"

#include "WidgetKit/KitStyle.h"
#include "WidgetKit/TextBlock.h"
#include "WidgetKit/ToggleSwitch.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ConfigurationToggleRow::ConfigurationToggleRow(
        const QString &title, const QString &caption, bool isOn, bool isEnabled, QWidget *parent)
    : QWidget(parent)
    , m_title(new TextBlock(title, KitStyle::calloutFont()))
    , m_caption(new TextBlock(caption, KitStyle::subheadlineFont(), TextBlock::Tone::secondary))
    , m_switch(new ToggleSwitch(title))
{
    m_title->setObjectName(QStringLiteral("toggleTitle"));
    m_caption->setObjectName(QStringLiteral("toggleCaption"));
    m_switch->setObjectName(QStringLiteral("toggleSwitch"));
    m_switch->setChecked(isOn);
    m_switch->setEnabled(isEnabled);

    auto *texts = new QWidget;
    texts->setMaximumWidth(maximumTextWidth);
    auto *textLayout = new QVBoxLayout(texts);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(textSpacing);
    textLayout->addWidget(m_title);
    textLayout->addWidget(m_caption);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // Stretch 1 gives the texts the spare width. Top alignment keeps the switch beside the title
    // when the caption wraps onto more lines.
    layout->addWidget(texts, 1, Qt::AlignTop);
    // The stack's spacing lies once between the texts and the switch; the spacer makes up the gap.
    layout->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(m_switch, 0, Qt::AlignTop);
    // Screen readers hear the title and the caption together, for example "Sync, Keeps files
    // current".
    setAccessibleName(title + QStringLiteral(", ") + caption);

    connect(m_switch, &QAbstractButton::toggled, this, [this](bool on) {
        // QAbstractButton emits toggled synchronously inside setChecked, so the flag is still
        // raised here when the change comes from setOn().
        if (!m_settingFromOutside)
            Q_EMIT isOnChanged(on);
    });
}

bool ConfigurationToggleRow::isOn() const
{
    return m_switch->isChecked();
}

void ConfigurationToggleRow::setOn(bool on)
{
    // If the switch already has the value, setChecked emits nothing and the flag is simply lowered
    // again.
    m_settingFromOutside = true;
    m_switch->setChecked(on);
    m_settingFromOutside = false;
}

bool ConfigurationToggleRow::isSwitchEnabled() const
{
    return m_switch->isEnabled();
}

void ConfigurationToggleRow::setSwitchEnabled(bool enabled)
{
    m_switch->setEnabled(enabled);
}
