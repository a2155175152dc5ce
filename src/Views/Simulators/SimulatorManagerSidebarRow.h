#pragma once

#include "Models/SimulatorDevice.h"

#include <QWidget>

class SymbolImageView;
class TextBlock;

// One simulator in the manager's list: its symbol (an orange warning when unavailable), its
// name, and its runtime with its state; an unavailable one is drawn faded.
class SimulatorManagerSidebarRow : public QWidget
{
    Q_OBJECT

public:
    explicit SimulatorManagerSidebarRow(const SimulatorDevice &device, QWidget *parent = nullptr);

    const SimulatorDevice &device() const { return m_device; }
    QString detailText() const;
    qreal rowOpacity() const { return m_device.isAvailable ? 1.0 : unavailableOpacity; }

    static constexpr qreal unavailableOpacity = 0.75;

private:
    SimulatorDevice m_device;
    SymbolImageView *m_icon;
    TextBlock *m_name;
    TextBlock *m_detail;
};
