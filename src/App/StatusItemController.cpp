/*
 * Keeps the latest run state, derives from it what the tray icon shows, and redraws the icon only
 * when that changes. update finds the active configuration, stores the flags buttonPresentation
 * reads and passes the state on to the menu controller. refreshButton turns the presentation into
 * a glyph through StatusItemGlyph, or draws a character when the symbol lookup gives no image. The
 * tray's menu is refilled from the menu controller each time it is about to open. Without a tray
 * the icon and menu stay null, while state is still kept and forwarded.
 */
#include "StatusItemController.h"

#include "App/RunnerMenuController.h"
#include "App/RunnerMenuRealization.h"
#include "App/StatusItemGlyph.h"
#include "Look/SymbolImages.h"
#include "Models/LineBreaks.h"
#include "Models/ShortenedText.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace {

// The fallback character as a shape, since a tray icon shows no text; it is outlined and filled
// as a symbol is.
QIcon characterIcon(const QString &character)
{
    // A 44-pixel square with a 32-pixel font. Only the pixels' coverage counts, since
    // StatusItemGlyph keeps the alpha and repaints the colour, so black serves for every style.
    QPixmap image(44, 44);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(32);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, character);
    painter.end();
    QIcon icon(image);
    icon.setIsMask(true);
    return icon;
}

} // namespace

StatusItemController::StatusItemController(std::function<void()> primaryAction,
                                           std::unique_ptr<RunnerMenuController> menuController,
                                           bool showsStatusItem,
                                           SymbolImage symbolImage,
                                           QObject *parent)
    : QObject(parent)
    , m_primaryAction(std::move(primaryAction))
    , m_symbolImage(symbolImage ? std::move(symbolImage) : SymbolImage(&SymbolImages::icon))
    , m_menuController(std::move(menuController))
{
    // Without a tray the icon and menu are never made, so m_statusItem stays null and
    // refreshButton returns at once.
    if (!showsStatusItem)
        return;
    m_statusItem = new QSystemTrayIcon(this);
    m_statusItem->setObjectName(autosaveName());
    // One persistent menu whose contents are built anew each time it is about to open, from
    // the state pushed last.
    m_statusMenu = std::make_unique<QMenu>();
    m_statusMenu->setObjectName(QStringLiteral("statusMenu"));
    connect(m_statusMenu.get(),
            &QMenu::aboutToShow,
            this,
            &StatusItemController::rebuildStatusMenu);
    m_statusItem->setContextMenu(m_statusMenu.get());
    connect(m_statusItem, &QSystemTrayIcon::activated, this, &StatusItemController::activated);
    refreshButton();
    m_statusItem->show();
}

// Deleting the icon here removes it while the menu it uses as its context menu still exists.
// Members are destroyed before QObject deletes its children, so otherwise the menu would go first.
StatusItemController::~StatusItemController()
{
    delete m_statusItem;
    m_statusItem = nullptr;
}

void StatusItemController::update(const RunnerActivity &activity,
                                  const ConfigurationList &configurations,
                                  const std::optional<QUuid> &activeConfigurationID,
                                  bool hasLog)
{
    m_activity = activity;
    // The active configuration is found by id with a linear search. No id, or an id not in the
    // list, leaves it null and clears both flags.
    const RunnerConfiguration *active = nullptr;
    if (activeConfigurationID) {
        for (const RunnerConfiguration &configuration : configurations) {
            if (configuration.id == *activeConfigurationID) {
                active = &configuration;
                break;
            }
        }
    }
    m_hasActiveConfiguration = active != nullptr;
    m_activeConfigurationIsRunnable = active && active->destination.isRunnable();
    m_menuController->setState(activity, configurations, activeConfigurationID, hasLog);
    refreshButton();
}

QString StatusItemController::toolTip(const QString &statusMessage)
{
    // When the message has no non-empty line, for instance when it is empty, the message itself is
    // shortened instead.
    const QStringList lines = LineBreaks::nonEmptyLines(statusMessage);
    return ShortenedText::shortened(lines.isEmpty() ? statusMessage : lines.constFirst(),
                                    toolTipCharacterCount);
}

StatusItemController::ButtonPresentation StatusItemController::buttonPresentation(
        const RunnerActivity &activity,
        bool hasActiveConfiguration,
        bool activeConfigurationIsRunnable)
{
    // Busy is checked first, so a running build always offers Stop. Otherwise a runnable active
    // configuration offers Run, an active one with an unrunnable destination warns, and none at
    // all asks for set-up. Only the first two take the status message as tooltip.
    const QString play = QStringLiteral("\u25B6");
    if (activity.isBusy()) {
        return {QStringLiteral("stop.fill"),
                QStringLiteral("Stop current run"),
                toolTip(activity.statusMessage()),
                QStringLiteral("\u25A0")};
    }
    if (hasActiveConfiguration && activeConfigurationIsRunnable)
        return {QStringLiteral("play.fill"),
                QStringLiteral("Run active configuration"),
                toolTip(activity.statusMessage()),
                play};
    if (hasActiveConfiguration) {
        return {QStringLiteral("exclamationmark.triangle.fill"),
                QStringLiteral("Choose a replacement for the unavailable destination"),
                QStringLiteral("Quillstem \u2014 Destination Unavailable"),
                play};
    }
    return {QStringLiteral("play.fill"),
            QStringLiteral("Set up Quillstem"),
            QStringLiteral("Quillstem \u2014 Set Up a Project"),
            play};
}

StatusItemController::ButtonPresentation StatusItemController::buttonPresentation() const
{
    return buttonPresentation(
            m_activity, m_hasActiveConfiguration, m_activeConfigurationIsRunnable);
}

void StatusItemController::refreshButton()
{
    if (!m_statusItem)
        return;
    const ButtonPresentation presentation = buttonPresentation();
    // The state is pushed for every piece of a build's output; the tray is told only of changes.
    if (m_drawnPresentation == presentation)
        return;
    // Kept before drawing so that the next identical push returns above; setDesktopScheme clears
    // it to force a redraw.
    m_drawnPresentation = presentation;
    const QIcon symbol = m_symbolImage(presentation.symbolName);
    // A null icon from the lookup means this symbol name has no image, and the fallback character
    // is drawn as a shape instead.
    m_isShowingSymbolImage = !symbol.isNull();
    m_statusItem->setIcon(StatusItemGlyph::icon(
            m_isShowingSymbolImage ? symbol : characterIcon(presentation.fallbackTitle),
            m_desktopScheme));
    // A tray icon has no description of its own besides its tooltip, which keeps our wording.
    m_statusItem->setToolTip(presentation.toolTip);
}

void StatusItemController::setDesktopScheme(DesktopColorScheme::Scheme scheme)
{
    if (scheme == m_desktopScheme)
        return;
    m_desktopScheme = scheme;
    // The presentation does not depend on the scheme, so without this reset refreshButton would
    // see no change and keep the old colours.
    m_drawnPresentation.reset();
    refreshButton();
}

void StatusItemController::handlePress(Press press)
{
    if (press == Press::secondary)
        return;
    if (m_primaryAction)
        m_primaryAction();
}

void StatusItemController::activated(QSystemTrayIcon::ActivationReason reason)
{
    // Only the first button's click is the status item's own; the menu answers the second, and
    // a middle click is no request of the user's for anything.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
        handlePress(Press::primary);
    else if (reason == QSystemTrayIcon::Context)
        handlePress(Press::secondary);
}

void StatusItemController::rebuildStatusMenu()
{
    // Built from the state the last update pushed.
    RunnerMenuRealization::fill(m_statusMenu.get(), m_menuController->makeMenu(false));
}
