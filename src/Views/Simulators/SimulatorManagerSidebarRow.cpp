#include "Views/Simulators/SimulatorManagerSidebarRow.h"

#include "Look/Palette.h"
#include "ViewModels/Simulators/SimulatorManagerTexts.h"
#include "WidgetKit/KitStyle.h"
#include "WidgetKit/SymbolImageView.h"
#include "WidgetKit/TextBlock.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

SimulatorManagerSidebarRow::SimulatorManagerSidebarRow(const SimulatorDevice &device,
                                                       QWidget *parent)
    : QWidget(parent)
    , m_device(device)
{
    setObjectName(QStringLiteral("simulatorSidebarRow"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Its texts and symbol are made legible on the list's Window colour, which the list sets to
    // its selection's wash: the harder of the two surfaces a row is drawn on.
    setBackgroundRole(QPalette::Window);
    m_icon = new SymbolImageView(device.isAvailable ? device.symbolName()
                                                    : QStringLiteral("exclamationmark.triangle"),
                                 SymbolImageView::Tone::secondary,
                                 16);
    if (!device.isAvailable)
        m_icon->setTint(Palette::systemOrange());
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

    // An unavailable simulator's row is fainter, yet its texts and symbol still read. Its detail
    // fades from the primary colour: the secondary one faded leaves no room for the selection's
    // wash, which the style draws a shade deeper than its colour.
    if (!device.isAvailable) {
        m_icon->setFade(unavailableOpacity);
        m_name->setFade(unavailableOpacity);
        m_detail->setTone(TextBlock::Tone::primary);
        m_detail->setFade(unavailableOpacity);
    }
    setAccessibleName(device.name + QStringLiteral(", ") + detailText());
}

QString SimulatorManagerSidebarRow::detailText() const
{
    return m_detail->text();
}
