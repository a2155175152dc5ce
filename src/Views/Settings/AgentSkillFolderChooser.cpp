/*
 * Shows a non-native folder dialog and suspends the coroutine until a shared promise finishes. The
 * dialog is window-modal on a visible owner, or application-modal otherwise, and gets an
 * explanatory label added to its grid layout. Whichever comes first finishes the promise: the
 * dialog's finished signal, which records the first selected URL only on accept, or the dialog's
 * destruction. The result is empty unless the user accepted with a selection.
 */
#include "AgentSkillFolderChooser.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <memory>

QCoro::Task<std::optional<QUrl>> AgentSkillFolderChooser::choose(QWidget *window)
{
    QWidget *owner = window ? window : QApplication::activeWindow();
    // A hidden owner is dropped, so the dialog has no parent and becomes application-modal below.
    if (owner && !owner->isVisible())
        owner = nullptr;
    QPointer<QFileDialog> dialog = new QFileDialog(
            owner, QStringLiteral("Choose Agent Skills Folder"), QDir::homePath());
    dialog->setObjectName(QStringLiteral("agentSkillFolderChooser"));
    // Our own dialog, so that the message can sit in it and hidden folders such as ~/.claude
    // can be shown.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    dialog->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    // The message is added only if the dialog's layout turns out to be a grid; otherwise the
    // dialog shows without it.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog->layout())) {
        auto *message = new QLabel(QStringLiteral("Quillstem will create a quillstem-cli skill "
                                                  "folder inside the folder you choose."),
                                   dialog);
        message->setObjectName(QStringLiteral("agentSkillFolderChooserMessage"));
        message->setWordWrap(true);
        message->setTextFormat(Qt::PlainText);
        // The message is placed on a new last row, spanning every column.
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }

    // The wait ends when the dialog finishes and also when it is destroyed with its window, so
    // that a closed settings window never leaves the caller waiting.
    struct Outcome
    {
        QPromise<void> done;
        std::optional<QUrl> chosen;
        void finish()
        {
            // Both finished and destroyed can arrive for one dialog; this guard makes the second
            // call do nothing.
            if (!done.future().isFinished())
                done.finish();
        }
    };
    // The outcome is shared so that both lambdas keep it alive, whichever of them outlives the
    // other or the coroutine frame.
    auto outcome = std::make_shared<Outcome>();
    outcome->done.start();
    QFileDialog *panel = dialog.data();
    // The dialog is the context object, so this connection goes away when the dialog does.
    QObject::connect(panel, &QDialog::finished, panel, [outcome, panel](int result) {
        const QList<QUrl> urls = panel->selectedUrls();
        if (result == QDialog::Accepted && !urls.isEmpty())
            outcome->chosen = urls.constFirst();
        outcome->finish();
    });
    // This connection has no context object, so it still runs as the dialog is being destroyed.
    QObject::connect(panel, &QObject::destroyed, [outcome] { outcome->finish(); });
    dialog->open();

    co_await outcome->done.future();
    // The QPointer becomes null if the dialog was destroyed along with its parent; in that case
    // there is nothing left to delete.
    if (dialog)
        dialog->deleteLater();
    co_return outcome->chosen;
}
