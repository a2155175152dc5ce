#include "ToggleSwitch.h"

#include "Look/Palette.h"
#include "WidgetKit/ControlStates.h"
#include "WidgetKit/KitStyle.h"

#include <QPainter>

namespace {

constexpr QSize switchSize(38, 22);
constexpr qreal knobInset = 2;
constexpr qreal offTrackOpacity = 0.15;
// Room around the track for the focus ring, which must not fall on the track: a checked track is
// the accent colour the ring is drawn in.
constexpr int ringRoom = 3;

} // namespace

ToggleSwitch::ToggleSwitch(const QString &accessibleLabel, QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setAccessibleName(accessibleLabel);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

QSize ToggleSwitch::sizeHint() const
{
    return switchSize + QSize(2 * ringRoom, 2 * ringRoom);
}

QSize ToggleSwitch::minimumSizeHint() const
{
    return sizeHint();
}

bool ToggleSwitch::hitButton(const QPoint &position) const
{
    return rect().contains(position);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(QPointF(0, 0), QSizeF(switchSize))
                                 .translated((width() - switchSize.width()) / 2.0,
                                             (height() - switchSize.height()) / 2.0);
    const qreal radius = track.height() / 2;
    // Off, the track is the switch's only edge on the surface it sits on (a card's face, or the
    // window): its grey is deepened until the white knob stands out on it with some to spare,
    // then deepened (or lightened) until the track stands out on the surface, which has the last
    // word: on a dark card a track that dark would vanish into the card.
    QColor trackColor = isChecked()
            ? palette().color(QPalette::Highlight)
            : Palette::legible(
                    Palette::legible(
                            Palette::over(Palette::withOpacity(Palette::primaryColor(palette()),
                                                               offTrackOpacity),
                                          KitStyle::surface(this)),
                            QColor(Qt::white),
                            Palette::textContrast),
                    QList<QColor>{KitStyle::surface(this),
                                  Palette::controlBackgroundColor(palette())},
                    Palette::symbolContrast);
    if (!isEnabled())
        trackColor = Palette::withOpacity(trackColor, 0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor);
    painter.drawRoundedRect(track, radius, radius);

    const qreal knob = track.height() - 2 * knobInset;
    const qreal x = isChecked() ? track.right() - knobInset - knob : track.left() + knobInset;
    const QRectF knobRect(x, track.top() + knobInset, knob, knob);
    painter.setBrush(Palette::withOpacity(Qt::black, 0.12));
    painter.drawEllipse(knobRect.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);

    if (ControlStates::showsFocus(this))
        ControlStates::paintFocusRing(painter,
                                      track.adjusted(-ringRoom, -ringRoom, ringRoom, ringRoom),
                                      radius + ringRoom,
                                      palette());
}
