#pragma once

#include "Models/SimulatorDevice.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <stop_token>

class QListWidget;
class QMessageBox;
class QPushButton;
class QStackedWidget;
class BusyIndicator;
class SymbolImageView;
class TextBlock;
class SimulatorManagerDetail;
class SimulatorManagerModel;
class SimulatorPlaceholder;
class SimulatorSheet;

// The simulator manager sheet of one Xcode installation: the simulators in a list beside the
// selected one's detail, and a bar with the progress, the error or status line, Refresh,
// "Create Simulator…" and Done. It opens the create and duplicate sheets and the delete
// confirmation; every list, selection, message and busy flag is the model's.
//
// The first show starts the first load (once per model); closing the sheet stops that load but
// not a refresh, which finishes against the model. Done, Escape and closing stay available while
// a deletion runs: they stop simctl and close at once, and the model settles what the stopped
// tool left behind by a listing of its own, so neither a hanging simctl nor a quit is held up.
class SimulatorManagerView : public QDialog
{
    Q_OBJECT

public:
    explicit SimulatorManagerView(std::shared_ptr<SimulatorManagerModel> model,
                                  QWidget *parent = nullptr);
    ~SimulatorManagerView() override;

    SimulatorManagerModel *model() const { return m_model.get(); }
    bool isDeleteInFlight() const { return m_isDeleteInFlight; }
    bool isBusy() const;
    // The sheet or alert shown over the manager, if any.
    SimulatorSheet *sheet() const { return m_sheet; }
    QMessageBox *deleteAlert() const { return m_deleteAlert; }

    void reject() override;

    static constexpr int minimumWidth = 760;
    static constexpr int idealWidth = 820;
    static constexpr int minimumHeight = 500;
    static constexpr int idealHeight = 560;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *sidebar();
    QWidget *bottomBar();
    void refreshView();
    void refreshList();
    void openCreateSheet();
    void openDuplicateSheet(const SimulatorDevice &device);
    void confirmDeletion(const SimulatorDevice &device);
    void showSheet(SimulatorSheet *sheet);
    // Stops the first load and a running deletion; the deletion still settles in the model.
    void stopWork();

    std::shared_ptr<SimulatorManagerModel> m_model;
    std::stop_source m_loadStop;
    std::stop_source m_deleteStop;
    bool m_isDeleteInFlight = false;
    SimulatorSheet *m_sheet = nullptr;
    QMessageBox *m_deleteAlert = nullptr;

    QStackedWidget *m_sidebarStack;
    QListWidget *m_list;
    SimulatorPlaceholder *m_noSimulators;
    QStackedWidget *m_detailStack;
    SimulatorManagerDetail *m_detail;
    SimulatorPlaceholder *m_noSelection;
    BusyIndicator *m_progress;
    SymbolImageView *m_errorSymbol;
    TextBlock *m_statusLine;
    QPushButton *m_refresh;
    QPushButton *m_create;
    QPushButton *m_done;
};
