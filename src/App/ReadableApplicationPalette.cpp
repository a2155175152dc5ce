#include "ReadableApplicationPalette.h"

#include "Look/Palette.h"

#include <QApplication>
#include <QEvent>

ReadableApplicationPalette::ReadableApplicationPalette(QObject *parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
    apply();
}

bool ReadableApplicationPalette::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != qApp || event->type() != QEvent::ApplicationPaletteChange || m_applying
        || m_isPending)
        return false;
    // Applied once Qt is done with the change, not while it tells of it: last of all it hands
    // the kinds of widget a desktop theme colours on its own (fields, menus, lists) the theme's
    // palettes as they are, over a readable palette set any earlier. Set after that, ours
    // replaces them, as it does at start.
    m_isPending = true;
    QMetaObject::invokeMethod(
            this,
            [this] {
                m_isPending = false;
                apply();
            },
            Qt::QueuedConnection);
    return false;
}

void ReadableApplicationPalette::apply()
{
    if (m_applying)
        return;
    m_applying = true;
    // From the desktop's own palette each time: a colour set here would otherwise stay when the
    // desktop's changes. Desktop themes leave an application that set a palette of its own alone
    // and hand it none of their colours, a switch of the colour scheme while we run included; ours
    // is still the desktop's palette, only made readable, and is never marked as our own.
    QCoreApplication::setAttribute(Qt::AA_SetPalette, false);
    QApplication::setPalette(QPalette());
    const QPalette desktop = QApplication::palette();
    const QPalette readable = Palette::readable(desktop);
    if (readable != desktop)
        QApplication::setPalette(readable);
    QCoreApplication::setAttribute(Qt::AA_SetPalette, false);
    m_applying = false;
}
