#pragma once

#include "ViewModels/Simulators/CreateSimulatorDraft.h"
#include "Views/Simulators/SimulatorSheet.h"

class QComboBox;
class QLineEdit;

// Asks for a name, one of the runtimes installed for the manager's Xcode and a device type it
// supports, proposing the manager's defaults, and has the model create the simulator. Each
// presentation starts from the defaults of the model's catalog and selection at that moment.
class CreateSimulatorSheet : public SimulatorSheet
{
    Q_OBJECT

public:
    explicit CreateSimulatorSheet(std::shared_ptr<SimulatorManagerModel> model,
                                  QWidget *parent = nullptr);

    const CreateSimulatorDraft &draft() const { return m_draft; }

    static constexpr int width = 480;
    static constexpr int height = 360;

protected:
    bool isFormComplete() const override;
    QCoro::Task<bool> submission(std::stop_token stopToken) override;

private:
    void showDraft();

    CreateSimulatorDraft m_draft;
    QLineEdit *m_name;
    QComboBox *m_runtime;
    QComboBox *m_deviceType;
};
