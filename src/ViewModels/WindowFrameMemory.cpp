/*
 * Stores a window's geometry bytes as Base64 text under its autosave name. Reading decodes that
 * text back. With no defaults, reads give an empty array and writes are dropped.
 */
#include "ViewModels/WindowFrameMemory.h"

#include "Platform/UserDefaults.h"

WindowFrameMemory::WindowFrameMemory(UserDefaults *defaults, QString autosaveName)
    : m_defaults(defaults)
    , m_autosaveName(std::move(autosaveName))
{ }

bool WindowFrameMemory::remembers() const
{
    // The QPointer also turns null once the defaults object is destroyed, so remembering stops
    // then too.
    return m_defaults;
}

QByteArray WindowFrameMemory::geometry() const
{
    const QString stored = m_defaults ? m_defaults->stringValue(m_autosaveName) : QString();
    return QByteArray::fromBase64(stored.toLatin1());
}

void WindowFrameMemory::setGeometry(const QByteArray &geometry)
{
    if (m_defaults)
        m_defaults->setValue(m_autosaveName, QString::fromLatin1(geometry.toBase64()));
}
