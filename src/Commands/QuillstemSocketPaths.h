#pragma once

#include <QProcessEnvironment>
#include <QString>

class AppPaths;

// Where the command channel lives, and where the managed command launcher is installed.
namespace QuillstemSocketPaths {

// QUILLSTEM_SOCKET_PATH when set and not empty, taken as written (no tilde expansion; a relative
// path counts from the current folder); otherwise "quillstem.sock" in the application folder.
// Nothing is created here.
QString socketPath(const AppPaths &paths, const QProcessEnvironment &environment);

// "/usr/local/bin/quillstem", the one install path of the managed launcher, as users see it in
// texts and scripts; file access goes through SystemPaths, which may move it under a test root.
QString commandLineToolInstallationPath();

} // namespace QuillstemSocketPaths
