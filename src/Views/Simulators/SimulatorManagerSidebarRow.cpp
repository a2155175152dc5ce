#include "Views/Simulators/SimulatorManagerSidebarRow.h"

#include "Look/Palette.h"
#include "ViewModels/Simulators/SimulatorManagerTexts.h"
#include "WidgetKit/KitStyle.h"
#include "WidgetKit/SymbolImageView.h"
#include "WidgetKit/TextBlock.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

SimulatorManagerSidebarRow::SimulatorManagerSidebarRow(const SimulatorDevice &device,
                                                       QWidget *parent)
    : QWidget(parent)
    , m_device(device)
{
    setObjectName(QStringLiteral("simulatorSidebarRow"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_icon = new SymbolImageView(
            device.isAvailable ? device.symbolName() : QStringLiteral("exclamationmark.triangle"),
            device.isAvailable ? Palette::secondaryColor(palette()) : Palette::systemOrange(),
            16);
    m_icon->setObjectName(QStringLiteral("simulatorSidebarIcon"));
    auto *iconColumn = new QWidget;
    iconColumn->setFixedWidth(18);
    auto *iconLayout = new QHBoxLayout(iconColumn);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(m_icon, 0, Qt::AlignCenter);

    m_name = new TextBlock(device.name, KitStyle::bodyFont());
    m_name->setObjectName(QStringLiteral("simulatorSidebarName"));
    m_name->setMaximumLineCount(1);
    m_detail = new TextBlock(SimulatorManagerTexts::sidebarDetail(device),
                             KitStyle::captionFont(),
                             TextBlock::Tone::secondary);
    m_detail->setObjectName(QStringLiteral("simulatorSidebarDetail"));
    m_detail->setMaximumLineCount(1);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(m_name);
    texts->addWidget(m_detail);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 5, 8, 5);
    layout->setSpacing(10);
    layout->addWidget(iconColumn);
    layout->addLayout(texts, 1);

    if (!device.isAvailable) {
        auto *fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(unavailableOpacity);
        setGraphicsEffect(fade);
    }
    setAccessibleName(device.name + QStringLiteral(", ") + detailText());
}

QString SimulatorManagerSidebarRow::detailText() const
{
    return m_detail->text();
}
