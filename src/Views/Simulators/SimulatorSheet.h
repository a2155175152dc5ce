#pragma once

#include <QDialog>

#include <QCoro/QCoroTask>

#include <memory>
#include <stop_token>

class QPushButton;
class QVBoxLayout;
class BusyIndicator;
class TextBlock;
class SimulatorManagerModel;

// What the create and duplicate sheets share: a window-modal sheet with a title and a subtitle
// above its form, the model's error line below it, and a bar with a progress indicator, Cancel
// (Escape) and the button that submits (Return). It closes itself when the model reports success
// and stays open otherwise. Cancel, Escape and closing stay available while the submission runs:
// they stop the tool and close the sheet at once, and the model settles what the stopped tool
// left behind by a listing of its own, so neither a hanging simctl nor a quit is held up.
class SimulatorSheet : public QDialog
{
    Q_OBJECT

public:
    bool isSubmitting() const { return m_isSubmitting; }
    QPushButton *submitButton() const { return m_submit; }
    QPushButton *cancelButton() const { return m_cancel; }

    void reject() override;

protected:
    SimulatorSheet(std::shared_ptr<SimulatorManagerModel> model,
                   const QString &title,
                   const QString &subtitle,
                   const QString &submitTitle,
                   QSize size,
                   QWidget *parent);

    SimulatorManagerModel &model() const { return *m_model; }
    // Where the form and its notes go, between the header and the error line.
    QVBoxLayout *body() const { return m_body; }
    void setFocusTarget(QWidget *widget) { m_focusTarget = widget; }

    // Whether the form as it stands may be submitted; the sheet adds its own conditions.
    virtual bool isFormComplete() const = 0;
    virtual QCoro::Task<bool> submission(std::stop_token stopToken) = 0;
    // Redraws the submit button's state and the error line.
    void refresh();

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void submit();
    void stopSubmission();

    std::shared_ptr<SimulatorManagerModel> m_model;
    QVBoxLayout *m_body;
    QWidget *m_errorLine;
    TextBlock *m_errorText;
    BusyIndicator *m_busy;
    QPushButton *m_cancel;
    QPushButton *m_submit;
    QWidget *m_focusTarget = nullptr;
    bool m_isSubmitting = false;
    std::stop_source m_submissionStop;
};
