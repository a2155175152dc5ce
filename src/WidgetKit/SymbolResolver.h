#pragma once

#include <QIcon>
#include <QString>

#include <functional>

class QPainter;
class QRectF;

// Badges and notices name system symbols ("gearshape.fill"); the kit turns a name into an image
// through one process-wide resolver. The application installs its own lookup at start-up; until
// then, and after reset(), names are looked up in the icon theme.
class SymbolResolver
{
public:
    using Resolver = std::function<QIcon(const QString &symbolName)>;

    static void setResolver(Resolver resolver);
    static void reset();
    [[nodiscard]] static QIcon icon(const QString &symbolName);

    // Draws the symbol as a template image: only its shape counts, filled with `color` and
    // centred in `rect` at the largest size that fits. A name that resolves to nothing draws
    // nothing.
    static void paint(QPainter &painter,
                      const QRectF &rect,
                      const QString &symbolName,
                      const QColor &color);
};
