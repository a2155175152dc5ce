#pragma once

#include "Models/SimulatorDevice.h"
#include "Views/Simulators/SimulatorSheet.h"

class QLineEdit;

// Asks for the name of a copy of one simulator, proposing a free one, warns that the copy may
// take disk space, and has the model clone it.
class DuplicateSimulatorSheet : public SimulatorSheet
{
    Q_OBJECT

public:
    DuplicateSimulatorSheet(std::shared_ptr<SimulatorManagerModel> model,
                            SimulatorDevice device,
                            QWidget *parent = nullptr);

    const SimulatorDevice &device() const { return m_device; }
    QString name() const;

    static constexpr int width = 460;
    static constexpr int height = 320;

protected:
    bool isFormComplete() const override;
    QCoro::Task<bool> submission(std::stop_token stopToken) override;

private:
    SimulatorDevice m_device;
    QLineEdit *m_name;
};
