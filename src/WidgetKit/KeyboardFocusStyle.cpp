#include "KeyboardFocusStyle.h"

#include "ControlStates.h"
#include "Look/Palette.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QWidget>

namespace {

// The corners of the rings the style draws, close to those of the controls it draws them on.
constexpr qreal buttonRingRadius = 4;
constexpr qreal fieldRingRadius = 3;

// Whether the keyboard brought the focus to the control being drawn. Qt marks a window when Tab
// moves its focus (and some styles' options claim it always, a list's entry among them); the
// style takes the mark away at a press of the mouse, so the window is what decides.
bool keyboardBrought(const QStyleOption *option, const QWidget *widget)
{
    if (!(option->state & QStyle::State_HasFocus))
        return false;
    if (widget)
        return widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
    return option->state & QStyle::State_KeyboardFocusChange;
}

// Inside the bevel the style draws a button or a pop-up menu on (one pixel in, a pixel lower at
// the top): the ring lies on the face, not on the bevel's own outline.
QRectF insideBevel(const QRect &rect)
{
    return QRectF(rect).adjusted(1, 2, -2, -1);
}

// What a bevel's face is shaded from, and the lightest it is drawn: a button coloured with the
// accent (a prominent one, or the default one, which the style tints) is ringed in a colour
// that stands out from its face.
QList<QColor> faces(const QPalette &palette)
{
    return {Palette::buttonFace(palette), palette.color(QPalette::Button).lighter(200)};
}

template<typename Option>
Option withoutFocus(const Option &option)
{
    Option copy(option);
    copy.state &= ~(QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange);
    return copy;
}

void ring(QPainter *painter, const QRectF &bounds, qreal radius, const QColor &colour)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(colour, 2));
    painter->drawRoundedRect(bounds.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    painter->restore();
}

void ring(QPainter *painter,
          const QRectF &bounds,
          qreal radius,
          const QPalette &palette,
          const QList<QColor> &surfaces = {})
{
    ring(painter, bounds, radius, ControlStates::focusRingColor(palette, surfaces));
}

// The ring of a button or a pop-up menu, on its face.
void ringBevel(QPainter *painter, const QStyleOption *option)
{
    ring(painter,
         insideBevel(option->rect),
         buttonRingRadius,
         option->palette,
         faces(option->palette));
}

} // namespace

void KeyboardFocusStyle::install()
{
    if (qobject_cast<KeyboardFocusStyle *>(QApplication::style()))
        return;
    // Over the desktop's own style, which the proxy makes for itself; the application owns it.
    QApplication::setStyle(new KeyboardFocusStyle);
}

KeyboardFocusStyle::KeyboardFocusStyle(QStyle *base)
    : QProxyStyle(base)
{ }

void KeyboardFocusStyle::polish(QApplication *application)
{
    QProxyStyle::polish(application);
    application->installEventFilter(this);
}

void KeyboardFocusStyle::unpolish(QApplication *application)
{
    application->removeEventFilter(this);
    QProxyStyle::unpolish(application);
}

bool KeyboardFocusStyle::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    QWidget *window = widget->window();
    if (!window->testAttribute(Qt::WA_KeyboardFocusChange))
        return false;
    window->setAttribute(Qt::WA_KeyboardFocusChange, false);
    // The control that keeps the focus through the click, and what draws its ring around it.
    if (QWidget *focused = window->focusWidget()) {
        focused->update();
        if (QWidget *holder = focused->parentWidget())
            holder->update(focused->geometry().adjusted(-4, -4, 4, 4));
    }
    return false;
}

void KeyboardFocusStyle::drawPrimitive(PrimitiveElement element,
                                       const QStyleOption *option,
                                       QPainter *painter,
                                       const QWidget *widget) const
{
    switch (element) {
    case PE_FrameFocusRect: {
        // Buttons and pop-up menus take their ring on their bevel, a field on its frame. A
        // button drawn by a style sheet has no bevel of ours and is ringed whole here, as
        // anything on its holder: the ring stands out from what surrounds the button. One filled
        // by its sheet also gets a band in its title's colour inside that ring, which the sheet
        // makes read on that fill (the option's palette carries the sheet's colours): a ring of
        // the fill's own hue would otherwise merge with the fill.
        if (const auto *button = qobject_cast<const QPushButton *>(widget)) {
            if (!button->testAttribute(Qt::WA_StyleSheet) || !keyboardBrought(option, widget))
                return;
            const QRectF bounds(button->rect());
            ring(painter,
                 bounds,
                 buttonRingRadius,
                 button->parentWidget() ? button->parentWidget()->palette() : option->palette);
            if (!button->isFlat())
                ring(painter,
                     bounds.adjusted(2, 2, -2, -2),
                     buttonRingRadius - 2,
                     option->palette.color(QPalette::ButtonText));
            return;
        }
        if (qobject_cast<const QComboBox *>(widget))
            return;
        // Asked for only where there is focus; a list's entry asks claiming the keyboard always.
        QStyleOption focused(*option);
        focused.state |= State_HasFocus;
        if (!keyboardBrought(&focused, widget))
            return;
        QList<QColor> surfaces;
        const auto *rect = qstyleoption_cast<const QStyleOptionFocusRect *>(option);
        if (rect && rect->backgroundColor.isValid())
            surfaces.append(rect->backgroundColor);
        ring(painter, QRectF(option->rect), fieldRingRadius, option->palette, surfaces);
        return;
    }
    case PE_PanelButtonCommand: {
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            const QStyleOptionButton plain = withoutFocus(*button);
            QProxyStyle::drawPrimitive(element, &plain, painter, widget);
            if (keyboardBrought(option, widget))
                ringBevel(painter, option);
            return;
        }
        break;
    }
    case PE_FrameLineEdit: {
        if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option)) {
            const QStyleOptionFrame plain = withoutFocus(*frame);
            QProxyStyle::drawPrimitive(element, &plain, painter, widget);
            // Inside the frame's own outline, on the field.
            if (option->state & State_HasFocus)
                ring(painter,
                     QRectF(option->rect).adjusted(1, 1, -1, -1),
                     fieldRingRadius,
                     option->palette);
            return;
        }
        break;
    }
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void KeyboardFocusStyle::drawControl(ControlElement element,
                                     const QStyleOption *option,
                                     QPainter *painter,
                                     const QWidget *widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    // A flat button has no bevel at rest, so its ring is drawn here, where the bevel would be.
    if (element != CE_PushButtonBevel)
        return;
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (button && (button->features & QStyleOptionButton::Flat)
        && !(option->state & (State_Sunken | State_On)) && keyboardBrought(option, widget))
        ring(painter, QRectF(option->rect), buttonRingRadius, option->palette);
}

void KeyboardFocusStyle::drawComplexControl(ComplexControl control,
                                            const QStyleOptionComplex *option,
                                            QPainter *painter,
                                            const QWidget *widget) const
{
    if (control == CC_ComboBox) {
        if (const auto *box = qstyleoption_cast<const QStyleOptionComboBox *>(option)) {
            const QStyleOptionComboBox plain = withoutFocus(*box);
            QProxyStyle::drawComplexControl(control, &plain, painter, widget);
            if (box->editable ? bool(option->state & State_HasFocus)
                              : keyboardBrought(option, widget))
                ringBevel(painter, option);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}
