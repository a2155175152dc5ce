/*
 * Implements a small button that copies a fixed command to the clipboard and shows a green
 * checkmark until a wait ends. A click copies the text, sets the copied flag and starts a detached
 * coroutine. The coroutine awaits the injected sleep for the feedback duration and then clears the
 * flag if the button still exists. Painting and the accessible name both follow that flag.
 */
#include "SettingsCopyCommandButton.h"

#include "Look/Palette.h"
#include "Views/Settings/SettingsTask.h"
#include "WidgetKit/ControlStates.h"
#include "WidgetKit/SymbolResolver.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>

#include <QCoro/QCoroTimer>

namespace {

// The symbol is drawn in a 12-pixel square centred in the button. At the 20×18 size hint, its
// top-left corner is at (4, 3).
constexpr qreal symbolSide = 12;

} // namespace

SettingsCopyCommandButton::SettingsCopyCommandButton(Sleep sleep, QWidget *parent)
    : QAbstractButton(parent)
    , m_sleep(std::move(sleep))
{
    // An empty Sleep is replaced by QCoro's timer-based sleep, so m_sleep is always callable.
    if (!m_sleep)
        m_sleep = [](std::chrono::milliseconds duration) {
            return QCoro::sleepFor(duration);
        };
    // The size is fixed to the hint of 20×18.
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(QStringLiteral("Copy the command"));
    setAccessibleName(QStringLiteral("Copy command"));
    connect(this, &QAbstractButton::clicked, this, &SettingsCopyCommandButton::copyCommand);
}

QString SettingsCopyCommandButton::symbol() const
{
    return m_didCopyCommand ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
}

void SettingsCopyCommandButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color
            = m_didCopyCommand ? Palette::systemGreen() : Palette::secondaryColor(palette());
    const QRectF square(
            (width() - symbolSide) / 2, (height() - symbolSide) / 2, symbolSide, symbolSide);
    SymbolResolver::paint(painter, square, symbol(), color);
    // The focus ring is drawn over the whole button rectangle, on top of the symbol.
    if (ControlStates::showsFocus(this))
        ControlStates::paintFocusRing(painter, QRectF(rect()), 5, palette());
}

void SettingsCopyCommandButton::copyCommand()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(command());
    setDidCopyCommand(true);
    SettingsTask::start(clearFeedbackLater());
}

void SettingsCopyCommandButton::setDidCopyCommand(bool copied)
{
    m_didCopyCommand = copied;
    // The accessible name changes with the symbol, so screen readers announce the copied state.
    setAccessibleName(copied ? QStringLiteral("Command copied") : QStringLiteral("Copy command"));
    update();
}

QCoro::Task<> SettingsCopyCommandButton::clearFeedbackLater()
{
    // The QPointer detects that the button was destroyed during the wait. The Sleep is copied into
    // the coroutine frame so the awaited call does not depend on the button's member.
    QPointer<SettingsCopyCommandButton> self(this);
    const Sleep sleep = m_sleep;
    co_await sleep(feedbackDuration);
    if (self)
        self->setDidCopyCommand(false);
}
