/*
 * Builds the title, message and optional download link for an update check's outcome, then shows
 * them in a message box that deletes itself when closed. content picks one of three cases from the
 * outcome's two layers: the check failed, it found no newer build, or it found a feed. present
 * builds the box from that result and adds a "Download…" button only in the third case.
 */
#include "UpdateCheckAlert.h"

#include "App/DesktopOpener.h"

#include <QMessageBox>
#include <QPushButton>

namespace UpdateCheckAlert {

Content content(const SoftwareUpdateCheck &check, const QString &runningShortVersion)
{
    // An empty outer layer means the check itself failed, and its error's description is appended
    // to the message.
    if (!check.outcome) {
        return {QStringLiteral("Update Error"),
                QStringLiteral("Quillstem could not check for updates. %1")
                        .arg(check.outcome.error().description()),
                std::nullopt};
    }
    // The check succeeded but returned no feed, which means no newer build was found.
    if (!check.outcome->has_value()) {
        return {QStringLiteral("You’re up to date!"),
                QStringLiteral("Quillstem %1 is currently the newest version available.")
                        .arg(runningShortVersion),
                std::nullopt};
    }
    const SoftwareUpdateFeed &feed = **check.outcome;
    return {QStringLiteral("A new version of Quillstem is available!"),
            QStringLiteral("Quillstem %1 is now available—you have %2. Download it and replace "
                           "this copy to update.")
                    .arg(feed.shortVersion, runningShortVersion),
            feed.downloadURL};
}

void present(const SoftwareUpdateCheck &check, const QString &runningShortVersion)
{
    const Content shown = content(check, runningShortVersion);
    // Only a failed check gets the warning icon, since a download link exists only when a feed was
    // found.
    auto *box = new QMessageBox(
            shown.downloadURL ? QMessageBox::Information
                              : (check.outcome ? QMessageBox::Information : QMessageBox::Warning),
            shown.title,
            shown.message);
    box->setTextFormat(Qt::PlainText);
    // The box has no parent, so deleting it when it closes is what frees it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("updateCheckAlert"));
    if (shown.downloadURL) {
        QPushButton *download
                = box->addButton(QStringLiteral("Download…"), QMessageBox::AcceptRole);
        box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
        // The URL is copied into the lambda because shown goes out of scope before the button can
        // be clicked.
        const QUrl url = *shown.downloadURL;
        QObject::connect(download, &QPushButton::clicked, box, [url] { DesktopOpener::open(url); });
    } else {
        box->addButton(QMessageBox::Ok);
    }
    // open() returns at once instead of running a nested event loop, as exec() would.
    box->open();
}

} // namespace UpdateCheckAlert
