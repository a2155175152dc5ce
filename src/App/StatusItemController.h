#pragma once

#include "Models/ConfigurationList.h"
#include "Models/RunnerActivity.h"
#include "Models/RunnerConfiguration.h"
#include "Platform/DesktopColorScheme.h"

#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class RunnerMenuController;

// The application's presence in the panel: one tray icon whose symbol, tooltip and description
// follow the run state. A left click runs the primary action (run or stop); the right-click menu
// is built afresh by the menu controller each time it opens. Where the desktop has no system
// tray there is no icon: the state is still kept and pushed into the menu controller, which the
// Dock menu reads. Main thread only.
class StatusItemController : public QObject
{
    Q_OBJECT

public:
    // What the button shows for one state.
    struct ButtonPresentation
    {
        QString symbolName;
        QString accessibilityDescription;
        QString toolTip;
        // Shown when the symbol has no image: "■" while busy, else "▶".
        QString fallbackTitle;

        bool operator==(const ButtonPresentation &) const = default;
    };

    // Where a press came from.
    enum class Press { primary, secondary };

    using SymbolImage = std::function<QIcon(const QString &symbolName)>;

    // Shows the tray icon when `showsStatusItem` (the desktop has a tray) and draws it once.
    // Symbols come from SymbolImages unless another lookup is given.
    StatusItemController(std::function<void()> primaryAction,
                         std::unique_ptr<RunnerMenuController> menuController,
                         bool showsStatusItem,
                         SymbolImage symbolImage = {},
                         QObject *parent = nullptr);
    ~StatusItemController() override;

    static QString autosaveName()
    {
        return QStringLiteral("com.dovemill.Quillstem.primaryStatusItem");
    }

    // Keeps the state, pushes it into the menu controller (no menu is rebuilt) and redraws.
    void update(const RunnerActivity &activity,
                const ConfigurationList &configurations,
                const std::optional<QUuid> &activeConfigurationID,
                bool hasLog);
    // Draws the button from the kept state; nothing without a tray icon.
    void refreshButton();
    // The desktop's style, which picks the symbol's fill; its outline keeps it readable on any
    // panel whatever the style says (StatusItemGlyph). Unknown at first.
    void setDesktopScheme(DesktopColorScheme::Scheme scheme);
    DesktopColorScheme::Scheme desktopScheme() const { return m_desktopScheme; }
    // A secondary press opens the status menu (the tray does that itself); every other press
    // runs the primary action.
    void handlePress(Press press);

    RunnerMenuController *menuController() const { return m_menuController.get(); }
    RunnerActivity activity() const { return m_activity; }
    bool hasActiveConfiguration() const { return m_hasActiveConfiguration; }
    bool activeConfigurationIsRunnable() const { return m_activeConfigurationIsRunnable; }
    ButtonPresentation buttonPresentation() const;
    // A status message as a tooltip: its first line, shortened after a whole word when longer
    // than a tooltip is read at a glance. After a failure that line is the failure's headline.
    static constexpr qsizetype toolTipCharacterCount = 160;
    static QString toolTip(const QString &statusMessage);
    // The four states' presentation; pure.
    static ButtonPresentation buttonPresentation(const RunnerActivity &activity,
                                                 bool hasActiveConfiguration,
                                                 bool activeConfigurationIsRunnable);

    // The tray icon and its menu; null where the desktop has no tray.
    QSystemTrayIcon *statusItem() const { return m_statusItem; }
    QMenu *statusMenu() const { return m_statusMenu.get(); }
    // What the button showed when last drawn: its symbol had an image, else the fallback text.
    bool isShowingSymbolImage() const { return m_isShowingSymbolImage; }

private:
    void activated(QSystemTrayIcon::ActivationReason reason);
    void rebuildStatusMenu();

    std::function<void()> m_primaryAction;
    SymbolImage m_symbolImage;
    std::unique_ptr<RunnerMenuController> m_menuController;
    std::unique_ptr<QMenu> m_statusMenu;
    QSystemTrayIcon *m_statusItem = nullptr;
    RunnerActivity m_activity = RunnerActivity::idle();
    bool m_hasActiveConfiguration = false;
    bool m_activeConfigurationIsRunnable = false;
    bool m_isShowingSymbolImage = false;
    DesktopColorScheme::Scheme m_desktopScheme = DesktopColorScheme::Scheme::unknown;
    std::optional<ButtonPresentation> m_drawnPresentation;
};
