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
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        apply();
    return false;
}

void ReadableApplicationPalette::apply()
{
    if (m_applying)
        return;
    m_applying = true;
    // From the desktop's own palette each time: a colour set here would otherwise stay when the
    // desktop's changes.
    QApplication::setPalette(QPalette());
    const QPalette desktop = QApplication::palette();
    const QPalette readable = Palette::readable(desktop);
    if (readable != desktop)
        QApplication::setPalette(readable);
    m_applying = false;
}
