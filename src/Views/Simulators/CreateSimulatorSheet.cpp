/*
 * Edits a CreateSimulatorDraft, first proposed from the model, through a name field, a runtime
 * combo box and a device-type combo box. User edits write into the draft and then call refresh. A
 * runtime change instead rebuilds both combo boxes through showDraft, because the device-type list
 * depends on the runtime. isFormComplete asks the draft whether it can create against the model's
 * catalog, and submission hands the draft's name, runtime and device type to createSimulator with
 * the stop token.
 */
#include "Views/Simulators/CreateSimulatorSheet.h"

#include "ViewModels/Simulators/SimulatorManagerModel.h"
#include "ViewModels/Simulators/SimulatorManagerTexts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

CreateSimulatorSheet::CreateSimulatorSheet(std::shared_ptr<SimulatorManagerModel> model,
                                           QWidget *parent)
    : SimulatorSheet(model,
                     QStringLiteral("Create Simulator"),
                     SimulatorManagerTexts::createSheetSubtitle(model->xcode().displayName()),
                     QStringLiteral("Create"),
                     QSize(width, height),
                     parent)
    , m_draft(CreateSimulatorDraft::proposed(*model))
{
    setObjectName(QStringLiteral("createSimulatorSheet"));
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("createSimulatorName"));
    m_runtime = new QComboBox;
    m_runtime->setObjectName(QStringLiteral("createSimulatorRuntime"));
    m_deviceType = new QComboBox;
    m_deviceType->setObjectName(QStringLiteral("createSimulatorDeviceType"));

    auto *form = new QFormLayout;
    form->setContentsMargins(22, 4, 22, 16);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(10);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(QStringLiteral("Name"), m_name);
    form->addRow(QStringLiteral("Operating System"), m_runtime);
    form->addRow(QStringLiteral("Device Type"), m_deviceType);
    body()->addLayout(form);
    setFocusTarget(m_name);

    // textEdited fires only for user typing, not for setText, so showDraft writing the name does
    // not loop back here.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_draft.name = text;
        refresh();
    });
    // activated fires only for a user choice, not for setCurrentIndex. showDraft is needed here
    // rather than refresh because the device types offered depend on the new runtime.
    connect(m_runtime, &QComboBox::activated, this, [this](int index) {
        m_draft.changeRuntime(m_runtime->itemData(index).toString(), this->model());
        showDraft();
    });
    connect(m_deviceType, &QComboBox::activated, this, [this](int index) {
        m_draft.deviceTypeID = m_deviceType->itemData(index).toString();
        refresh();
    });
    showDraft();
}

void CreateSimulatorSheet::showDraft()
{
    const SimulatorCatalog &catalog = model().catalog();
    {
        // Keeps clearing and refilling the list from emitting index-change signals midway.
        const QSignalBlocker blocker(m_runtime);
        m_runtime->clear();
        for (const SimulatorRuntime &runtime : catalog.availableRuntimes())
            m_runtime->addItem(runtime.name, runtime.identifier);
        // If the draft's runtime is not among the available ones, findData gives -1 and the combo
        // box shows no selection.
        m_runtime->setCurrentIndex(m_runtime->findData(m_draft.runtimeID));
    }
    {
        const QSignalBlocker blocker(m_deviceType);
        m_deviceType->clear();
        for (const SimulatorDeviceType &type :
             catalog.deviceTypesSupportedByRuntime(m_draft.runtimeID))
            m_deviceType->addItem(type.name, type.identifier);
        // The list holds only device types the chosen runtime supports. A draft device type
        // outside it gives -1 and no selection.
        m_deviceType->setCurrentIndex(m_deviceType->findData(m_draft.deviceTypeID));
    }
    // setText resets the cursor and undo history, so it is skipped when the field already matches,
    // for example after the user's own typing.
    if (m_name->text() != m_draft.name)
        m_name->setText(m_draft.name);
    refresh();
}

bool CreateSimulatorSheet::isFormComplete() const
{
    return m_draft.canCreate(model().catalog());
}

// The stop token is passed through unchanged, so stopping the sheet's task can reach the model's
// creation work.
QCoro::Task<bool> CreateSimulatorSheet::submission(std::stop_token stopToken)
{
    return model().createSimulator(
            m_draft.name, m_draft.runtimeID, m_draft.deviceTypeID, std::move(stopToken));
}
