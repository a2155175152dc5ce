/*
 * Keeps one process-wide lookup in a function-local static, created on first use. icon() asks it
 * when one is set and the icon theme otherwise, and paint() draws whatever icon() returns.
 */
#include "SymbolResolver.h"

#include "Look/SymbolImages.h"

#include <QPainter>

namespace {

SymbolResolver::Resolver &currentResolver()
{
    static SymbolResolver::Resolver resolver;
    return resolver;
}

} // namespace

void SymbolResolver::setResolver(Resolver resolver)
{
    currentResolver() = std::move(resolver);
}

void SymbolResolver::reset()
{
    currentResolver() = nullptr;
}

QIcon SymbolResolver::icon(const QString &symbolName)
{
    // An empty name gives an empty icon without asking the resolver or the theme.
    if (symbolName.isEmpty())
        return {};
    if (const Resolver &resolver = currentResolver())
        return resolver(symbolName);
    return QIcon::fromTheme(symbolName);
}

void SymbolResolver::paint(QPainter &painter,
                           const QRectF &rect,
                           const QString &symbolName,
                           const QColor &color)
{
    SymbolImages::paintTemplate(painter, rect, icon(symbolName), color);
}
