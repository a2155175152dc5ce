#include "HeldKeysNotice.h"

#include "Look/Palette.h"

#include <QEvent>

#include <algorithm>

namespace {

constexpr int inset = 8;

} // namespace

HeldKeysNotice *HeldKeysNotice::showOver(QWidget *window)
{
    HeldKeysNotice *notice = of(window);
    if (!notice)
        notice = new HeldKeysNotice(window);
    notice->follow();
    notice->show();
    notice->raise();
    return notice;
}

HeldKeysNotice *HeldKeysNotice::of(const QWidget *window)
{
    return window ? window->findChild<HeldKeysNotice *>(QStringLiteral("heldKeysNotice"),
                                                        Qt::FindDirectChildrenOnly)
                  : nullptr;
}

HeldKeysNotice::HeldKeysNotice(QWidget *window)
    : QLabel(window)
{
    setObjectName(QStringLiteral("heldKeysNotice"));
    setText(tr("Keys typed here do nothing until you click in this window."));
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setMargin(6);
    setAutoFillBackground(true);
    // The click it asks for goes to the window beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    applyColours();
    window->installEventFilter(this);
}

bool HeldKeysNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        follow();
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
    const int height = std::min(heightForWidth(width), std::max(0, window->height() - 2 * inset));
    setFixedHeight(std::max(height, 0));
    move(inset, inset);
}

void HeldKeysNotice::applyColours()
{
    // Set on its own palette only: the window's colours stay the window's.
    QPalette colours = palette();
    const QColor background = Palette::controlBackgroundColor(colours);
    const QColor text = Palette::legible(Palette::primaryColor(colours), background);
    if (colours.color(QPalette::Window) == background
        && colours.color(QPalette::WindowText) == text)
        return;
    colours.setColor(QPalette::Window, background);
    colours.setColor(QPalette::WindowText, text);
    setPalette(colours);
}
