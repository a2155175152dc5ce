/*
 * Builds the body of the sheet that duplicates one simulator: a name field prefilled with the
 * model's suggested name for the copy, and a callout with a drive symbol warning that a copy can
 * carry data and use disk space. SimulatorSheet supplies the title, subtitle, "Duplicate" button
 * and size. This class tells the base when the form is complete and returns the model's duplicate
 * task as the submission. Each edit of the name calls the base's refresh.
 */
#include "Views/Simulators/DuplicateSimulatorSheet.h"

#include "Look/Palette.h"
#include "ViewModels/Simulators/SimulatorManagerModel.h"
#include "ViewModels/Simulators/SimulatorManagerTexts.h"
#include "WidgetKit/KitStyle.h"
#include "WidgetKit/SymbolImageView.h"
#include "WidgetKit/TextBlock.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

// The title and subtitle are read from device before it is moved into m_device. Base initializers
// run before member initializers, so device is still intact there.
DuplicateSimulatorSheet::DuplicateSimulatorSheet(std::shared_ptr<SimulatorManagerModel> model,
                                                 SimulatorDevice device,
                                                 QWidget *parent)
    : SimulatorSheet(model,
                     SimulatorManagerTexts::duplicateSheetTitle(device),
                     device.subtitle(),
                     QStringLiteral("Duplicate"),
                     QSize(width, height),
                     parent)
    , m_device(std::move(device))
{
    setObjectName(QStringLiteral("duplicateSimulatorSheet"));
    // m_device is already initialized here. The name is proposed once, when the sheet is built.
    m_name = new QLineEdit(model->suggestedDuplicateName(m_device));
    m_name->setObjectName(QStringLiteral("duplicateSimulatorName"));
    auto *form = new QFormLayout;
    form->setContentsMargins(22, 4, 22, 16);
    form->setHorizontalSpacing(12);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(QStringLiteral("New Name"), m_name);
    body()->addLayout(form);

    auto *warning = new TextBlock(QStringLiteral("Duplicating can copy installed apps, settings, "
                                                 "and local data, and may use additional disk "
                                                 "space."),
                                  KitStyle::calloutFont(),
                                  TextBlock::Tone::secondary);
    warning->setObjectName(QStringLiteral("duplicateSimulatorWarning"));
    auto *note = new QHBoxLayout;
    note->setContentsMargins(22, 0, 22, 12);
    note->setSpacing(6);
    note->addWidget(new SymbolImageView(
                            QStringLiteral("internaldrive"), SymbolImageView::Tone::secondary, 14),
                    0,
                    Qt::AlignTop);
    note->addWidget(warning, 1);
    body()->addLayout(note);
    setFocusTarget(m_name);

    // Every keystroke re-runs refresh, so the form's state follows isFormComplete as the text
    // changes.
    connect(m_name, &QLineEdit::textChanged, this, &DuplicateSimulatorSheet::refresh);
}

QString DuplicateSimulatorSheet::name() const
{
    return m_name->text();
}

bool DuplicateSimulatorSheet::isFormComplete() const
{
    // A name made only of whitespace counts as empty, so "   " keeps the form incomplete.
    return !m_name->text().trimmed().isEmpty();
}

QCoro::Task<bool> DuplicateSimulatorSheet::submission(std::stop_token stopToken)
{
    // The text goes to the model exactly as typed, without trimming. The stop token is passed on
    // so the duplicate can be cancelled.
    return model().duplicateSimulator(m_device, m_name->text(), std::move(stopToken));
}
