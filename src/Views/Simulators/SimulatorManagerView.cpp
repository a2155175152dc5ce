/*
 * The simulator manager dialog has a sidebar list of the catalog's devices, a detail stack, and a
 * bottom bar with a status line and the Refresh, Create and Done buttons. Two model signals drive
 * it: catalogChanged rebuilds the list rows, and changed re-derives the selection, placeholders,
 * detail state, status and button states. Model work runs through SimulatorModelTask. The first
 * load and deletions take tokens from m_loadStop and m_deleteStop, and stopWork requests both
 * stops on Done, reject, close and destruction. Sheets and the delete alert are tracked in m_sheet
 * and m_deleteAlert, each cleared when that same object is destroyed.
 */
#include "Views/Simulators/SimulatorManagerView.h"

#include "Look/Palette.h"
#include "Look/SymbolImages.h"
#include "ViewModels/Simulators/SimulatorManagerModel.h"
#include "ViewModels/Simulators/SimulatorManagerTexts.h"
#include "Views/Simulators/CreateSimulatorSheet.h"
#include "Views/Simulators/DuplicateSimulatorSheet.h"
#include "Views/Simulators/SimulatorManagerDetail.h"
#include "Views/Simulators/SimulatorManagerSidebarRow.h"
#include "Views/Simulators/SimulatorModelTask.h"
#include "Views/Simulators/SimulatorPlaceholder.h"
#include "WidgetKit/BusyIndicator.h"
#include "WidgetKit/ControlStates.h"
#include "WidgetKit/KitStyle.h"
#include "WidgetKit/PaletteFollower.h"
#include "WidgetKit/SymbolImageView.h"
#include "WidgetKit/TextBlock.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QPushButton *barButton(const QString &objectName, const QString &title, const QString &symbol)
{
    auto *button = new QPushButton(title);
    // An empty symbol gives a text-only button, as for Done.
    if (!symbol.isEmpty())
        PaletteFollower::setSymbol(button, SymbolImages::icon(symbol));
    button->setObjectName(objectName);
    // With autoDefault off, only Done, made default below, answers Return.
    button->setAutoDefault(false);
    return button;
}

} // namespace

SimulatorManagerView::SimulatorManagerView(std::shared_ptr<SimulatorManagerModel> model,
                                           QWidget *parent)
    : QDialog(parent)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("simulatorManager"));
    setWindowTitle(QStringLiteral("Simulators"));
    // Window modality blocks only the parent window, not the whole application.
    setWindowModality(Qt::WindowModal);
    setMinimumSize(minimumWidth, minimumHeight);
    resize(idealWidth, idealHeight);

    m_detail = new SimulatorManagerDetail;
    connect(m_detail,
            &SimulatorManagerDetail::duplicateRequested,
            this,
            &SimulatorManagerView::openDuplicateSheet);
    connect(m_detail,
            &SimulatorManagerDetail::deleteRequested,
            this,
            &SimulatorManagerView::confirmDeletion);
    m_noSelection = new SimulatorPlaceholder(
            QStringLiteral("rectangle.stack"),
            QStringLiteral("Select a Simulator"),
            QStringLiteral("Choose a simulator to review, duplicate, or delete it."));
    m_noSelection->setObjectName(QStringLiteral("simulatorNoSelection"));
    m_detailStack = new QStackedWidget;
    m_detailStack->addWidget(m_noSelection);
    m_detailStack->addWidget(m_detail);

    auto *split = new QSplitter(Qt::Horizontal);
    split->setObjectName(QStringLiteral("simulatorSplit"));
    split->setChildrenCollapsible(false);
    split->addWidget(sidebar());
    split->addWidget(m_detailStack);
    split->setStretchFactor(1, 1);
    // The sidebar starts at 265 of the ideal width, within its 235 to 330 limits. Stretch factor 1
    // gives any extra width from resizing to the detail side.
    split->setSizes({265, idealWidth - 265});

    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(split, 1);
    layout->addWidget(line);
    layout->addWidget(bottomBar());

    connect(m_model.get(),
            &SimulatorManagerModel::changed,
            this,
            &SimulatorManagerView::refreshView);
    connect(m_model.get(),
            &SimulatorManagerModel::catalogChanged,
            this,
            &SimulatorManagerView::refreshList);
    // The rows must exist before refreshView tries to match the model's selection against them.
    refreshList();
    refreshView();
}

SimulatorManagerView::~SimulatorManagerView()
{
    // Work started with the view's stop tokens is asked to stop when the view is destroyed.
    stopWork();
}

QWidget *SimulatorManagerView::sidebar()
{
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("simulatorList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A selected row is a light wash of the accent: its name, details and symbol keep their own
    // colours, made legible on the wash, the harder of the two surfaces a row is drawn on (its
    // Window colour here).
    PaletteFollower::derive(m_list, [](QPalette &palette) {
        // Taken before the highlight becomes the wash it is made from.
        const QColor selection = Palette::quietSelection(palette);
        Palette::useQuietSelection(palette);
        palette.setColor(QPalette::Window, Palette::over(selection, palette.color(QPalette::Base)));
    });
    // The view's own list changes run under QSignalBlocker, so only user selections reach the
    // model. A null item, as when nothing is current, is ignored and leaves the model's selection
    // as it was.
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (item)
            m_model->setSelectedDeviceID(item->data(Qt::UserRole).toString());
    });
    m_noSimulators = new SimulatorPlaceholder(
            QStringLiteral("iphone.slash"), QStringLiteral("No Simulators"), QString());
    m_noSimulators->setObjectName(QStringLiteral("simulatorNoSimulators"));
    m_sidebarStack = new QStackedWidget;
    m_sidebarStack->setObjectName(QStringLiteral("simulatorSidebar"));
    m_sidebarStack->addWidget(m_list);
    m_sidebarStack->addWidget(m_noSimulators);
    m_sidebarStack->setMinimumWidth(235);
    m_sidebarStack->setMaximumWidth(330);
    return m_sidebarStack;
}

QWidget *SimulatorManagerView::bottomBar()
{
    m_progress = new BusyIndicator;
    m_progress->setObjectName(QStringLiteral("simulatorProgress"));
    m_errorSymbol = new SymbolImageView(
            QStringLiteral("exclamationmark.triangle.fill"), Palette::systemRed(), 13);
    m_statusLine = new TextBlock(QString(), KitStyle::subheadlineFont());
    m_statusLine->setObjectName(QStringLiteral("simulatorStatusLine"));
    m_refresh = barButton(QStringLiteral("simulatorRefresh"),
                          QStringLiteral("Refresh"),
                          QStringLiteral("arrow.clockwise"));
    m_refresh->setToolTip(QStringLiteral("Refresh simulators from the selected Xcode"));
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        // Refresh passes the current selection so it can be kept. It passes no stop token, so
        // stopWork does not cancel it.
        SimulatorModelTask::run(
                m_model, m_model->refresh(m_model->selectedDeviceID(), true), this, {});
    });
    m_create = barButton(QStringLiteral("simulatorCreate"),
                         QStringLiteral("Create Simulator…"),
                         QStringLiteral("plus"));
    connect(m_create, &QPushButton::clicked, this, &SimulatorManagerView::openCreateSheet);
    m_done = barButton(QStringLiteral("simulatorDone"), QStringLiteral("Done"), QString());
    ControlStates::makeDefault(m_done);
    connect(m_done, &QPushButton::clicked, this, [this] {
        // Work is asked to stop before the dialog is accepted.
        stopWork();
        accept();
    });

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("simulatorBottomBar"));
    bar->setMinimumHeight(50);
    bar->setAutoFillBackground(true);
    PaletteFollower::derive(bar, [](QPalette &palette) {
        palette.setColor(QPalette::Window, Palette::windowBackgroundColor(palette));
    });
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(10);
    layout->addWidget(m_progress);
    layout->addWidget(m_errorSymbol);
    layout->addWidget(m_statusLine, 1, Qt::AlignVCenter);
    layout->addSpacing(12);
    layout->addWidget(m_refresh);
    layout->addWidget(m_create);
    layout->addWidget(m_done);
    return bar;
}

bool SimulatorManagerView::isBusy() const
{
    // A deletion counts as busy through the view's own flag, in addition to the model's loading
    // and working flags.
    return m_model->isLoading() || m_model->isWorking() || m_isDeleteInFlight;
}

void SimulatorManagerView::stopWork()
{
    m_loadStop.request_stop();
    m_deleteStop.request_stop();
}

void SimulatorManagerView::refreshList()
{
    // Clearing and adding items would otherwise emit currentItemChanged and push a selection
    // change into the model while the list is rebuilt.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    for (const SimulatorDevice &device : m_model->catalog().devices) {
        auto *item = new QListWidgetItem;
        item->setData(Qt::UserRole, device.udid);
        auto *row = new SimulatorManagerSidebarRow(device);
        item->setSizeHint(row->sizeHint());
        m_list->addItem(item);
        m_list->setItemWidget(item, row);
    }
}

void SimulatorManagerView::refreshView()
{
    const SimulatorManagerModel &model = *m_model;
    const QString xcodeName = model.xcode().displayName();
    const bool busy = isBusy();

    {
        const QSignalBlocker blocker(m_list);
        // Starts from no current item, then selects the row whose identifier equals the model's
        // selection. If nothing matches, for example when the device is gone, the list shows no
        // selection. If identifiers repeated, the last match would win.
        m_list->setCurrentItem(nullptr);
        for (int row = 0; row < m_list->count(); ++row) {
            QListWidgetItem *item = m_list->item(row);
            if (model.selectedDeviceID() == item->data(Qt::UserRole).toString())
                m_list->setCurrentItem(item);
        }
    }
    // While the first listing runs, the list stays blank rather than claiming there is nothing.
    const bool showsNoSimulators = model.catalog().devices.isEmpty() && !model.isLoading();
    m_noSimulators->setDescription(SimulatorManagerTexts::noSimulatorsDescription(xcodeName));
    m_sidebarStack->setCurrentWidget(showsNoSimulators ? static_cast<QWidget *>(m_noSimulators)
                                                       : m_list);

    // With no selected device, the detail stack shows the "Select a Simulator" placeholder instead
    // of stale details.
    if (const std::optional<SimulatorDevice> device = model.selectedDevice()) {
        SimulatorManagerDetail::State state;
        state.device = *device;
        state.affectedConfigurations = model.affectedConfigurations(*device);
        state.isUsedByActiveOperation = model.isUsedByActiveOperation(*device);
        state.isBusy = busy;
        state.requiresMutationReview = model.requiresMutationReview();
        m_detail->setState(state);
        m_detailStack->setCurrentWidget(m_detail);
    } else {
        m_detailStack->setCurrentWidget(m_noSelection);
    }

    m_progress->setVisible(busy);
    const std::optional<QString> error = model.errorMessage();
    m_errorSymbol->setVisible(error.has_value());
    // An error takes the status line with up to two red lines. Otherwise the model's status
    // message, or the "managed by" text for the Xcode, is shown on one secondary line with the
    // tint cleared.
    if (error) {
        m_statusLine->setText(*error);
        m_statusLine->setMaximumLineCount(2);
        m_statusLine->setTint(Palette::systemRed());
    } else {
        m_statusLine->setText(
                model.statusMessage().value_or(SimulatorManagerTexts::managedBy(xcodeName)));
        m_statusLine->setMaximumLineCount(1);
        m_statusLine->setTint(std::nullopt);
        m_statusLine->setTone(TextBlock::Tone::secondary);
    }

    // Create needs an idle manager, at least one available runtime and no pending mutation review.
    // Its tooltip is built from the same two model conditions.
    const bool hasRuntime = !model.catalog().availableRuntimes().isEmpty();
    m_refresh->setEnabled(!busy);
    m_create->setEnabled(!busy && hasRuntime && !model.requiresMutationReview());
    m_create->setToolTip(
            SimulatorManagerTexts::createHelpText(model.requiresMutationReview(), hasRuntime));
}

void SimulatorManagerView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // showEvent runs on every show. The model's didLoad flag is set before the load starts, so the
    // initial refresh runs once per model even if the dialog is shown again while it is still
    // loading.
    if (m_model->didLoad())
        return;
    m_model->setDidLoad(true);
    // The first load targets the initial device identifier and uses m_loadStop's token, so closing
    // the dialog can cancel it.
    SimulatorModelTask::run(
            m_model,
            m_model->refresh(m_model->initialDeviceIdentifier(), false, m_loadStop.get_token()),
            this,
            {});
}

void SimulatorManagerView::reject()
{
    // Escape and other rejections stop work the same way Done does.
    stopWork();
    QDialog::reject();
}

void SimulatorManagerView::closeEvent(QCloseEvent *event)
{
    stopWork();
    QDialog::closeEvent(event);
}

void SimulatorManagerView::showSheet(SimulatorSheet *sheet)
{
    // m_sheet points to the latest sheet. The destroyed handler clears it only if it still points
    // to that sheet, so the destruction of an older sheet cannot clear a newer one.
    m_sheet = sheet;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QObject::destroyed, this, [this, sheet] {
        if (m_sheet == sheet)
            m_sheet = nullptr;
    });
    sheet->open();
}

void SimulatorManagerView::openCreateSheet()
{
    // Earlier error and status texts are cleared before creating. Opening the duplicate sheet
    // leaves them as they are.
    m_model->setErrorMessage(std::nullopt);
    m_model->setStatusMessage(std::nullopt);
    showSheet(new CreateSimulatorSheet(m_model, this));
}

void SimulatorManagerView::openDuplicateSheet(const SimulatorDevice &device)
{
    showSheet(new DuplicateSimulatorSheet(m_model, device, this));
}

void SimulatorManagerView::confirmDeletion(const SimulatorDevice &device)
{
    auto *alert = new QMessageBox(this);
    alert->setObjectName(QStringLiteral("simulatorDeleteAlert"));
    alert->setWindowModality(Qt::WindowModal);
    // The alert deletes itself when closed. m_deleteAlert is cleared by the same same-object check
    // used for sheets.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::Warning);
    alert->setTextFormat(Qt::PlainText);
    alert->setText(SimulatorManagerTexts::deletionAlertTitle(device));
    alert->setInformativeText(m_model->deletionMessage(device));
    QPushButton *remove = alert->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("simulatorDeleteConfirm"));
    PaletteFollower::setDestructive(remove);
    QPushButton *cancel = alert->addButton(QMessageBox::Cancel);
    cancel->setObjectName(QStringLiteral("simulatorDeleteCancel"));
    // Cancel is both the default and the escape button, so Return or Escape dismisses without
    // deleting.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    m_deleteAlert = alert;
    connect(alert, &QObject::destroyed, this, [this, alert] {
        if (m_deleteAlert == alert)
            m_deleteAlert = nullptr;
    });
    connect(alert,
            &QMessageBox::buttonClicked,
            this,
            [this, remove, device](QAbstractButton *button) {
                // Only the Delete button goes on. Cancel and any other button just let the alert
                // close.
                if (button != remove)
                    return;
                m_isDeleteInFlight = true;
                // A fresh stop source is needed because an earlier stopWork may already have
                // stopped the old one, and a stopped source stays stopped.
                m_deleteStop = std::stop_source();
                // The flag is set and the view refreshed before the task starts, so the progress
                // indicator shows and the buttons disable during the deletion.
                refreshView();
                SimulatorModelTask::run(m_model,
                                        m_model->deleteSimulator(device, m_deleteStop.get_token()),
                                        this,
                                        [this](bool) {
                                            // The flag is cleared whatever the result, which
                                            // re-enables the controls.
                                            m_isDeleteInFlight = false;
                                            refreshView();
                                        });
            });
    alert->open();
}
