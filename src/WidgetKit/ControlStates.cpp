#include "ControlStates.h"

#include "Look/Palette.h"
#include "WidgetKit/PaletteFollower.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <iterator>

namespace {

constexpr qreal ringWidth = 2;
constexpr qreal ringContrast = Palette::symbolContrast + 0.5;

// Lies over the control, takes no input, and draws the ring while the control shows its focus.
class FocusRingOverlay final : public QWidget
{
public:
    FocusRingOverlay(QWidget *control, qreal cornerRadius)
        : QWidget(control)
        , m_control(control)
        , m_cornerRadius(cornerRadius)
    {
        setObjectName(QStringLiteral("focusRingOverlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(control->rect());
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_control) {
            if (event->type() == QEvent::Resize)
                setGeometry(m_control->rect());
            else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
                update();
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        if (!ControlStates::showsFocus(m_control))
            return;
        QPainter painter(this);
        ControlStates::paintFocusRing(painter, QRectF(rect()), m_cornerRadius, palette());
    }

private:
    QWidget *m_control;
    qreal m_cornerRadius;
};

} // namespace

namespace ControlStates {

bool showsFocus(const QWidget *control)
{
    return control->hasFocus() && control->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void paintFocusRing(QPainter &painter,
                    const QRectF &bounds,
                    qreal cornerRadius,
                    const QPalette &palette,
                    RingSurface surface,
                    const QList<QColor> &surfaces)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(surface == RingSurface::selection ? palette.color(QPalette::HighlightedText)
                                                          : focusRingColor(palette, surfaces),
                        ringWidth));
    const qreal inset = ringWidth / 2;
    const QRectF ring = bounds.adjusted(inset, inset, -inset, -inset);
    const qreal radius = std::max<qreal>(0, cornerRadius - inset);
    painter.drawRoundedRect(ring, radius, radius);
    painter.restore();
}

QColor focusRingColor(const QPalette &palette, const QList<QColor> &surfaces)
{
    QList<QColor> all;
    // A see-through surface (a style sheet's) is not what the ring is seen on.
    std::copy_if(surfaces.cbegin(),
                 surfaces.cend(),
                 std::back_inserter(all),
                 [](const QColor &surface) { return surface.alpha() == 255; });
    all << Palette::windowBackgroundColor(palette) << Palette::controlBackgroundColor(palette)
        << palette.color(QPalette::AlternateBase) << palette.color(QPalette::Button)
        << Palette::buttonFace(palette) << Palette::quietSelection(palette);
    // With some to spare: the ring's rounded corners are drawn smoothed, part way to what is under.
    return Palette::legible(Palette::accentColor(palette), all, ringContrast);
}

void addFocusRing(QWidget *control, qreal cornerRadius)
{
    (new FocusRingOverlay(control, cornerRadius))->raise();
}

void makeDefault(QPushButton *button)
{
    button->setDefault(true);
}

void makeDestructive(QAbstractButton *button)
{
    // Only the groups of a usable button are red, following the palette as it changes: the
    // disabled group greys like its neighbours.
    PaletteFollower::setDestructive(button);
}

} // namespace ControlStates
