#include "HeldKeysNotice.h"

#include "Look/Palette.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>

#include <algorithm>

namespace {

constexpr int inset = 8;

} // namespace

HeldKeysNotice *HeldKeysNotice::showOver(QWidget *window)
{
    HeldKeysNotice *notice = of(window);
    if (!notice)
        notice = new HeldKeysNotice(window);
    // Held again before the click that dismissed it was over: it stays.
    notice->m_leaving = false;
    notice->m_clickOver.stop();
    notice->follow();
    notice->show();
    notice->raise();
    return notice;
}

HeldKeysNotice *HeldKeysNotice::of(const QWidget *window)
{
    if (!window)
        return nullptr;
    // A dismissed line lingers until the event loop deletes it; a new one is shown in its place.
    for (HeldKeysNotice *notice : window->findChildren<HeldKeysNotice *>(
                 QStringLiteral("heldKeysNotice"), Qt::FindDirectChildrenOnly)) {
        if (!notice->m_dismissed)
            return notice;
    }
    return nullptr;
}

void HeldKeysNotice::dismiss(const QWidget *window)
{
    HeldKeysNotice *notice = of(window);
    if (!notice)
        return;
    // The press that dismisses it is on its way to the widget under the pointer, and the release
    // must find that widget where the press did.
    if (window->isVisible() && QGuiApplication::mouseButtons() != Qt::NoButton) {
        notice->m_leaving = true;
        return;
    }
    notice->go();
}

void HeldKeysNotice::go()
{
    m_leaving = false;
    m_clickOver.stop();
    m_dismissed = true;
    hide();
    takeRoom(0);
    deleteLater();
}

void HeldKeysNotice::goIfTheClickIsOver()
{
    if (!m_leaving || m_dismissed)
        return;
    // A menu the press opened hangs from where it was pressed; the content stays until it closes.
    if (QGuiApplication::mouseButtons() != Qt::NoButton || QApplication::activePopupWidget())
        return;
    go();
}

HeldKeysNotice::HeldKeysNotice(QWidget *window)
    : QLabel(window)
{
    setObjectName(QStringLiteral("heldKeysNotice"));
    setText(tr("Keys typed here do nothing until you click in this window."));
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setMargin(8);
    // The click it asks for goes to the window beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    applyColours();
    m_windowMargins = window->contentsMargins();
    m_clickOver.setSingleShot(true);
    connect(&m_clickOver, &QTimer::timeout, this, &HeldKeysNotice::goIfTheClickIsOver);
    // The window's resizes, and every click's end wherever it is released (a menu the press
    // opened takes the release).
    qApp->installEventFilter(this);
}

bool HeldKeysNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (m_dismissed)
        return false;
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == parent())
            follow();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The second click of a double click is part of the first.
        if (m_leaving)
            m_clickOver.stop();
        break;
    case QEvent::MouseButtonRelease:
        // Seen before the widget has it: the content waits until it has acted on it, and as long
        // as a second click would make the two a double click.
        if (m_leaving && static_cast<const QMouseEvent *>(event)->buttons() == Qt::NoButton)
            m_clickOver.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        break;
    case QEvent::MouseMove:
        // The pointer moving with no button down: a release another program had is over too.
        if (m_leaving && !m_clickOver.isActive()
            && static_cast<const QMouseEvent *>(event)->buttons() == Qt::NoButton)
            m_clickOver.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        break;
    case QEvent::Hide:
        if (!m_leaving || !watched->isWidgetType())
            break;
        if (watched == parent())
            go();
        else if (static_cast<QWidget *>(watched)->windowType() == Qt::Popup
                 && !m_clickOver.isActive())
            // Queued: the menu is still the active popup as it hides.
            m_clickOver.start(0);
        break;
    default:
        break;
    }
    return false;
}

void HeldKeysNotice::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

void HeldKeysNotice::follow()
{
    const QWidget *window = parentWidget();
    const int width = std::max(0, window->width() - 2 * inset);
    setFixedWidth(width);
    move(inset, inset);
    if (window->layout()) {
        setFixedHeight(std::max(heightForWidth(width), 0));
        takeRoom(height() + 2 * inset);
    } else {
        // A window that lays out nothing cannot move its content: the line lies over it.
        setFixedHeight(
                std::clamp(heightForWidth(width), 0, std::max(0, window->height() - 2 * inset)));
    }
}

void HeldKeysNotice::takeRoom(int room)
{
    if (room == m_room)
        return;
    QWidget *window = parentWidget();
    const int added = room - m_room;
    m_room = room;
    // The window's layout, its menu bar included, lays out below the top margin.
    window->setContentsMargins(m_windowMargins + QMargins(0, room, 0, 0));
    // A window made exactly as tall as its content grows by the line (and shrinks back as it
    // goes); any other grows as far as its content then needs, and keeps that size.
    if (window->minimumHeight() == window->maximumHeight()) {
        window->setFixedHeight(window->height() + added);
    } else if (added > 0) {
        const int needed = window->minimumSizeHint().height();
        if (window->height() < needed)
            window->resize(window->width(), needed);
    }
}

void HeldKeysNotice::applyColours()
{
    // A faint wash of the accent over the window's own background, so that it reads as a word
    // about the window rather than part of what it shows; the text stays legible on it.
    const QPalette window = parentWidget()->palette();
    const QColor background = Palette::windowBackgroundColor(window);
    const QColor accent = Palette::accentColor(window);
    m_fill = Palette::over(Palette::withOpacity(accent, 0.14), background);
    m_border = Palette::withOpacity(accent, 0.55);
    QPalette colours = palette();
    const QColor text = Palette::legible(Palette::primaryColor(window), m_fill);
    if (colours.color(QPalette::WindowText) != text) {
        colours.setColor(QPalette::WindowText, text);
        setPalette(colours);
    }
    update();
}

void HeldKeysNotice::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_border, 1));
        painter.setBrush(m_fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    QLabel::paintEvent(event);
}
