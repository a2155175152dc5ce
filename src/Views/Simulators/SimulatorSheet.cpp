/*
 * Holds the frame every submitting sheet shares. The constructor builds the header, an empty body
 * layout for the subclass's form, the error line and the button bar, and ties the model's changed
 * signal to refresh. On submit, the sheet sets its submitting flag and passes the subclass's
 * submission coroutine, with a fresh stop token, to SimulatorModelTask. The callback clears the
 * flag, redraws, and accepts on success. Cancel, Escape and closing request a stop on that token
 * and clear the flag without awaiting the coroutine.
 */
#include "Views/Simulators/SimulatorSheet.h"

#include "Look/Palette.h"
#include "ViewModels/Simulators/SimulatorManagerModel.h"
#include "Views/Simulators/SimulatorModelTask.h"
#include "WidgetKit/BusyIndicator.h"
#include "WidgetKit/ControlStates.h"
#include "WidgetKit/KitStyle.h"
#include "WidgetKit/PaletteFollower.h"
#include "WidgetKit/SymbolImageView.h"
#include "WidgetKit/TextBlock.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

SimulatorSheet::SimulatorSheet(std::shared_ptr<SimulatorManagerModel> model,
                               const QString &title,
                               const QString &subtitle,
                               const QString &submitTitle,
                               QSize size,
                               QWidget *parent)
    : QDialog(parent)
    , m_model(std::move(model))
{
    // Window-modal blocks input to the parent manager window only, not to other windows of the
    // application.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    setFixedSize(size);

    auto *name = new TextBlock(title, KitStyle::systemFont(17, QFont::DemiBold));
    name->setObjectName(QStringLiteral("sheetTitle"));
    name->setMaximumLineCount(2);
    auto *caption = new TextBlock(subtitle, KitStyle::bodyFont(), TextBlock::Tone::secondary);
    caption->setObjectName(QStringLiteral("sheetSubtitle"));
    auto *header = new QVBoxLayout;
    header->setContentsMargins(22, 20, 22, 16);
    header->setSpacing(5);
    header->addWidget(name);
    header->addWidget(caption);

    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);

    m_errorText = new TextBlock(QString(), KitStyle::calloutFont());
    m_errorText->setObjectName(QStringLiteral("sheetError"));
    m_errorText->setTint(Palette::systemRed());
    m_errorLine = new QWidget;
    auto *errorLayout = new QHBoxLayout(m_errorLine);
    errorLayout->setContentsMargins(22, 0, 22, 12);
    errorLayout->setSpacing(6);
    errorLayout->addWidget(new SymbolImageView(QStringLiteral("exclamationmark.triangle.fill"),
                                               Palette::systemRed(),
                                               13),
                           0,
                           Qt::AlignTop);
    errorLayout->addWidget(m_errorText, 1);

    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    m_busy = new BusyIndicator;
    m_busy->setObjectName(QStringLiteral("sheetProgress"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("sheetCancel"));
    // With auto-default off, a focused Cancel does not take over Return, so Return stays with the
    // default submit button.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &SimulatorSheet::reject);
    m_submit = new QPushButton(submitTitle);
    m_submit->setObjectName(QStringLiteral("sheetSubmit"));
    ControlStates::makeDefault(m_submit);
    connect(m_submit, &QPushButton::clicked, this, &SimulatorSheet::submit);
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("sheetBar"));
    bar->setAutoFillBackground(true);
    PaletteFollower::derive(bar, [](QPalette &palette) {
        palette.setColor(QPalette::Window, Palette::windowBackgroundColor(palette));
    });
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(14, 14, 14, 14);
    barLayout->setSpacing(10);
    barLayout->addWidget(m_busy);
    barLayout->addStretch(1);
    barLayout->addWidget(m_cancel);
    barLayout->addWidget(m_submit);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addLayout(m_body);
    layout->addStretch(1);
    layout->addWidget(m_errorLine);
    layout->addWidget(line);
    layout->addWidget(bar);

    // The sheet redraws on every model change, so an error the submission leaves in the model
    // shows up in the error line without the sheet asking for it.
    connect(m_model.get(), &SimulatorManagerModel::changed, this, &SimulatorSheet::refresh);
}

void SimulatorSheet::refresh()
{
    const std::optional<QString> error = m_model->errorMessage();
    m_errorLine->setVisible(error.has_value());
    m_errorText->setText(error.value_or(QString()));
    m_busy->setVisible(m_isSubmitting);
    // Submit is enabled only when the form is complete, no submission is running and the model
    // needs no mutation review; a complete form therefore stays disabled for the length of a
    // submission.
    m_submit->setEnabled(isFormComplete() && !m_isSubmitting && !m_model->requiresMutationReview());
}

void SimulatorSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Clearing the model's messages on show keeps an error or status left by an earlier operation
    // from appearing in the new sheet.
    m_model->setErrorMessage(std::nullopt);
    m_model->setStatusMessage(std::nullopt);
    refresh();
    if (m_focusTarget)
        m_focusTarget->setFocus(Qt::OtherFocusReason);
}

void SimulatorSheet::reject()
{
    stopSubmission();
    QDialog::reject();
}

void SimulatorSheet::closeEvent(QCloseEvent *event)
{
    stopSubmission();
    QDialog::closeEvent(event);
}

void SimulatorSheet::stopSubmission()
{
    if (!m_isSubmitting)
        return;
    // The stop reaches the running submission through its token, and the flag is cleared at once
    // so the sheet closes without waiting. The later completion callback runs only if the sheet
    // still exists.
    m_submissionStop.request_stop();
    m_isSubmitting = false;
}

void SimulatorSheet::submit()
{
    // This guard also covers calls that bypass the button, such as a second Return while a
    // submission runs or a form that refresh left disabled.
    if (m_isSubmitting || !m_submit->isEnabled())
        return;
    m_isSubmitting = true;
    // A fresh stop source is needed because one that has had request_stop stays stopped; reusing
    // it would give the new submission a token already stopped.
    m_submissionStop = std::stop_source();
    // Redrawing before the coroutine starts disables Submit and shows the spinner, so the busy
    // state is visible even if the submission completes quickly.
    refresh();
    // The shared model pointer keeps the model alive until the submission returns, and passing
    // `this` as a QPointer receiver means the callback is skipped once the sheet is gone.
    SimulatorModelTask::run(
            m_model, submission(m_submissionStop.get_token()), this, [this](bool succeeded) {
                m_isSubmitting = false;
                refresh();
                if (succeeded)
                    accept();
            });
}
