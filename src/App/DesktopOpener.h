#pragma once

#include <QString>
#include <QUrl>

// Opening documents and folders and showing files, through the desktop. Core code never calls
// this directly: it is handed in as a function where a store or model needs it.
namespace DesktopOpener {

// Opens a web or mail address in its program, a folder in the file browser.
bool open(const QUrl &url);
// Shows the file or folder selected in the file browser where the desktop offers that, else
// opens the folder that holds it.
void reveal(const QString &path);

} // namespace DesktopOpener
