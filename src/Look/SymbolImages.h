#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

class QColor;
class QPainter;
class QRectF;

// Every view names its images by the system symbol names Quillstem uses ("play.fill",
// "stop.fill", "exclamationmark.triangle.fill", "iphone", …). This is the one place that turns
// such a name into an image: the desktop's icon theme when it has a fitting icon, else a shape
// bundled with the application, drawn at any size. Names neither knows give a null icon, and
// the caller shows its text fallback. Main thread only (icons are GUI objects).
class SymbolImages
{
public:
    SymbolImages() = delete;

    // Theme first, then the bundled shape; a null icon for an unknown name. Bundled shapes are
    // template images: only their alpha counts, so the desktop may tint them.
    [[nodiscard]] static QIcon icon(const QString &symbolName);
    // Draws the symbol in one colour, centred in `rect` at the largest size that fits; an unknown
    // name draws nothing.
    static void paint(QPainter &painter,
                      const QRectF &rect,
                      const QString &symbolName,
                      const QColor &color);
    // Only the bundled shape (null when none is bundled).
    [[nodiscard]] static QIcon bundledIcon(const QString &symbolName);
    // The freedesktop icon names tried for a symbol, best first; empty when none fits.
    [[nodiscard]] static QStringList themeIconNames(const QString &symbolName);
    // The names with a bundled shape.
    [[nodiscard]] static QStringList bundledSymbolNames();
    // `symbol` as a template image in one colour: only its shape counts. A null symbol gives a
    // null icon. Drawn disabled, the colour fades as the bundled shapes do.
    [[nodiscard]] static QIcon tinted(const QIcon &symbol, const QColor &color);
    // Draws an image at hand as a template: only its shape counts, filled with `color` and
    // centred in `rect` at the largest size that fits. A null image draws nothing.
    static void paintTemplate(QPainter &painter,
                              const QRectF &rect,
                              const QIcon &symbol,
                              const QColor &color);
};
