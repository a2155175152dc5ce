/*
 * Answers and carries out the main menu's standard commands by action name, judged each time from
 * whatever has the focus now. Edit commands find the focused line edit, text edit or plain text
 * edit anew on every call and wrap it as a TextField: its current abilities plus a closure that
 * runs the command on it. Window commands act on the active window, and Hide and Show All share a
 * static list of hidden windows. perform asks canPerform first, which lets it use the field and
 * the active window without further checks.
 */
#include "StandardMenuActions.h"

#include "Platform/MainBundle.h"
#include "WidgetKit/KeyboardRouter.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <functional>
#include <utility>

namespace {

// What a text field offers the Edit menu, whichever kind of field has the focus.
struct TextField
{
    bool readOnly = true;
    bool hasSelection = false;
    bool hasText = false;
    bool canUndo = false;
    bool canRedo = false;
    std::function<void(const QString &)> perform;
};

// The seven Edit commands on a field; only deleting the selection is spelt differently.
template<typename Edit, typename DeleteSelection>
std::function<void(const QString &)> editCommands(Edit *edit, DeleteSelection deleteSelection)
{
    // The closure keeps a plain pointer to the field, but it is made and used within one perform
    // call, because focusedTextField is looked up anew each time. A name outside the seven does
    // nothing.
    return [edit, deleteSelection](const QString &action) {
        if (action == QLatin1String("undo:"))
            edit->undo();
        else if (action == QLatin1String("redo:"))
            edit->redo();
        else if (action == QLatin1String("cut:"))
            edit->cut();
        else if (action == QLatin1String("copy:"))
            edit->copy();
        else if (action == QLatin1String("paste:"))
            edit->paste();
        else if (action == QLatin1String("delete:"))
            deleteSelection(edit);
        else if (action == QLatin1String("selectAll:"))
            edit->selectAll();
    };
}

// Serves both QTextEdit and QPlainTextEdit, which share the document and text cursor calls;
// removing the selection goes through a copy of the cursor, which still edits the shared document.
template<typename Edit>
TextField richTextField(Edit *edit)
{
    return {edit->isReadOnly(),
            edit->textCursor().hasSelection(),
            !edit->document()->isEmpty(),
            edit->document()->isUndoAvailable(),
            edit->document()->isRedoAvailable(),
            editCommands(edit, [](Edit *e) { e->textCursor().removeSelectedText(); })};
}

// The first matching widget type wins; any other focused widget, or none, gives nullopt, and every
// edit command is then refused.
std::optional<TextField> focusedTextField()
{
    QWidget *focus = QApplication::focusWidget();
    if (auto *line = qobject_cast<QLineEdit *>(focus)) {
        return TextField{line->isReadOnly(),
                         line->hasSelectedText(),
                         !line->text().isEmpty(),
                         line->isUndoAvailable(),
                         line->isRedoAvailable(),
                         editCommands(line, [](QLineEdit *l) { l->del(); })};
    }
    if (auto *text = qobject_cast<QTextEdit *>(focus))
        return richTextField(text);
    if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        return richTextField(plain);
    return std::nullopt;
}

bool isEditAction(const QString &action)
{
    static const QStringList actions{QStringLiteral("undo:"),
                                     QStringLiteral("redo:"),
                                     QStringLiteral("cut:"),
                                     QStringLiteral("copy:"),
                                     QStringLiteral("paste:"),
                                     QStringLiteral("delete:"),
                                     QStringLiteral("selectAll:")};
    return actions.contains(action);
}

// A read-only field still allows Copy and Select All: with a selection it enables Copy but not Cut
// or Delete. An empty field disables Select All whether or not it is editable. Paste is offered
// without looking at the clipboard.
bool canEdit(const TextField &field, const QString &action)
{
    if (action == QLatin1String("undo:"))
        return field.canUndo && !field.readOnly;
    if (action == QLatin1String("redo:"))
        return field.canRedo && !field.readOnly;
    if (action == QLatin1String("cut:") || action == QLatin1String("delete:"))
        return field.hasSelection && !field.readOnly;
    if (action == QLatin1String("copy:"))
        return field.hasSelection;
    if (action == QLatin1String("paste:"))
        return !field.readOnly;
    if (action == QLatin1String("selectAll:"))
        return field.hasText;
    return false;
}

// Our windows: not menus, and not the status item's own window, which Hide must leave in the
// tray (without it, nothing would bring the application back).
QList<QWidget *> visibleWindows()
{
    // Popups and tooltips are top-level widgets too, so without these checks an open menu would be
    // hidden and later shown again.
    QList<QWidget *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->isWindow() && widget->windowType() != Qt::Popup
            && widget->windowType() != Qt::ToolTip
            && widget->objectName() != QLatin1String("QSystemTrayIconSys"))
            windows.append(widget);
    }
    return windows;
}

// Windows put away by "Hide Quillstem", shown again by "Show All".
QList<QPointer<QWidget>> &hiddenWindows()
{
    // A QPointer becomes null when its window is destroyed while hidden, and Show All skips those.
    static QList<QPointer<QWidget>> windows;
    return windows;
}

void showAboutPanel()
{
    const MainBundle bundle = MainBundle::current();
    const QString name = bundle.infoValue(QStringLiteral("CFBundleName")).toString();
    const QString version
            = QStringLiteral("Version %1 (%2)")
                      .arg(bundle.infoValue(QStringLiteral("CFBundleShortVersionString"))
                                   .toString(),
                           bundle.infoValue(QStringLiteral("CFBundleVersion")).toString());
    // Plain text keeps the bundle's name and versions from being read as markup. WA_DeleteOnClose
    // frees the box once closed, and open() returns at once rather than running a nested event
    // loop as exec() would.
    auto *box = new QMessageBox(QMessageBox::NoIcon, name, name + u'\n' + version, QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("aboutPanel"));
    box->open();
}

} // namespace

namespace StandardMenuActions {

// Edit commands depend on the focused field, the three window commands only on there being an
// active window, and the application commands are always offered; any other name gives false.
bool canPerform(const QString &action)
{
    if (isEditAction(action)) {
        const std::optional<TextField> field = focusedTextField();
        return field && canEdit(*field, action);
    }
    if (action == QLatin1String("performClose:") || action == QLatin1String("performMiniaturize:")
        || action == QLatin1String("performZoom:")) {
        return QApplication::activeWindow() != nullptr;
    }
    static const QStringList applicationActions{QStringLiteral("orderFrontStandardAboutPanel:"),
                                                QStringLiteral("hide:"),
                                                QStringLiteral("hideOtherApplications:"),
                                                QStringLiteral("unhideAllApplications:"),
                                                QStringLiteral("terminate:"),
                                                QStringLiteral("arrangeInFront:")};
    return applicationActions.contains(action);
}

void perform(const QString &action)
{
    // This check guarantees below that an edit command has a focused field and a window command
    // has an active window.
    if (!canPerform(action))
        return;
    if (isEditAction(action)) {
        focusedTextField()->perform(action);
    } else if (action == QLatin1String("performClose:")) {
        QApplication::activeWindow()->close();
    } else if (action == QLatin1String("performMiniaturize:")) {
        QApplication::activeWindow()->showMinimized();
    } else if (action == QLatin1String("performZoom:")) {
        QWidget *window = QApplication::activeWindow();
        // Zoom toggles: a maximized window returns to its normal size, and any other is maximized.
        window->isMaximized() ? window->showNormal() : window->showMaximized();
    } else if (action == QLatin1String("orderFrontStandardAboutPanel:")) {
        showAboutPanel();
    } else if (action == QLatin1String("hide:")) {
        // The window with the keyboard is shown last again, and so gets it back.
        QList<QWidget *> windows = visibleWindows();
        // When there is no active window, or it is not among the visible ones, removeOne fails and
        // the order stays as it was.
        if (QWidget *active = QApplication::activeWindow(); windows.removeOne(active))
            windows.append(active);
        for (QWidget *window : std::as_const(windows)) {
            hiddenWindows().append(window);
            window->hide();
        }
    } else if (action == QLatin1String("unhideAllApplications:")) {
        // The user's own act: each comes back through the router, which tells the window manager
        // whether it takes the keyboard; the last one asked for gets it, and whichever of them the
        // window manager gives it to acts on it.
        QList<QWidget *> windows;
        // std::exchange empties the shared list before the windows are shown, so a second Show All
        // finds nothing and the next Hide starts a fresh list.
        for (const QPointer<QWidget> &window : std::exchange(hiddenWindows(), {})) {
            if (window)
                windows.append(window);
        }
        KeyboardRouter::instance()->showTogether(windows);
    } else if (action == QLatin1String("arrangeInFront:")) {
        // A restack: a raise some window managers turn into focus.
        for (QWidget *window : visibleWindows())
            KeyboardRouter::instance()->restack(window);
    } else if (action == QLatin1String("terminate:")) {
        // Ends the main event loop.
        QCoreApplication::quit();
    }
    // "hideOtherApplications:": other programs' windows are theirs to hide on this desktop.
}

} // namespace StandardMenuActions
