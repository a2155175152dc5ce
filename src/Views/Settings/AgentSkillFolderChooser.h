#pragma once

#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

// The folder panel behind "Other…" in the agent skill settings: the user picks the folder in
// which Quillstem creates its "quillstem-cli" skill folder.
class AgentSkillFolderChooser
{
public:
    // A sheet on the window (else on the visible active window, else application-modal),
    // starting in the home folder, hidden folders shown. None when the user cancels or the
    // window goes away.
    static QCoro::Task<std::optional<QUrl>> choose(QWidget *window = nullptr);
};
