#include "Views/Simulators/SimulatorPlaceholder.h"

#include "SettingsUI/SettingsStyle.h"
#include "SettingsUI/SettingsSymbolImage.h"
#include "SettingsUI/SettingsText.h"

#include <QVBoxLayout>

SimulatorPlaceholder::SimulatorPlaceholder(const QString &symbolName,
                                           const QString &title,
                                           const QString &description,
                                           QWidget *parent)
    : QWidget(parent)
{
    auto *symbol
            = new SettingsSymbolImage(symbolName, SettingsStyle::secondaryColor(palette()), 36);
    m_title = new SettingsText(title, SettingsStyle::systemFont(17, QFont::DemiBold));
    m_title->setObjectName(QStringLiteral("placeholderTitle"));
    m_description = new SettingsText(
            description, SettingsStyle::bodyFont(), SettingsText::Tone::secondary);
    m_description->setObjectName(QStringLiteral("placeholderDescription"));
    m_description->setMaximumWidth(260);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(8);
    layout->addStretch(1);
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    layout->addWidget(m_description, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

QString SimulatorPlaceholder::title() const
{
    return m_title->text();
}

QString SimulatorPlaceholder::description() const
{
    return m_description->text();
}

void SimulatorPlaceholder::setDescription(const QString &description)
{
    m_description->setText(description);
}
