#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace QuillstemTest {

// One text or symbol that does not stand out enough from what is drawn behind it.
struct ContrastShortfall
{
    QString appearance;
    // The drawing widget: its named ancestors from the window down, and its class.
    QString where;
    // "text \"…\"" or "symbol".
    QString what;
    QColor ink;
    QColor background;
    qreal ratio = 0;
    qreal minimum = 0;

    [[nodiscard]] QString description() const;
};

struct ContrastReport
{
    QList<ContrastShortfall> shortfalls;
    // How many texts and symbols were measured, so that a drawing that measured nothing is seen.
    int texts = 0;
    int symbols = 0;

    [[nodiscard]] QString description() const;
};

// Draws a window as the screen shows it, but through a paint engine that sees each text and each
// one-colour image (a symbol) as it is drawn, and measures it against the pixels already drawn
// beneath it: text needs 4.5:1, a symbol 3:1. What a disabled widget draws is left out, as the
// readability rules leave out controls that cannot be used. Graphic effects are switched off
// while drawing, so that what they would draw through a picture of their own is measured too.
class ContrastAudit
{
public:
    static constexpr qreal textMinimum = 4.5;
    static constexpr qreal symbolMinimum = 3.0;

    // The window as it is, in the palette it has.
    [[nodiscard]] static ContrastReport measure(QWidget *window, const QString &appearance = {});
    // The window given the light and then the dark palette in place, and its own palette back.
    // `meanwhile` is called in each appearance after measuring, the window still in it.
    [[nodiscard]] static ContrastReport measureInBothAppearances(
            QWidget *window, const std::function<void(const QString &appearance)> &meanwhile = {});
};

} // namespace QuillstemTest
