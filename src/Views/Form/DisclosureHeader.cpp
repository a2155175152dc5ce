#include "DisclosureHeader.h"

#include "Views/Form/DisclosureChevron.h"
#include "WidgetKit/ControlStates.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

DisclosureHeader::DisclosureHeader(const Metrics &metrics,
                                   QWidget *title,
                                   QWidget *trailing,
                                   QWidget *parent)
    : QAbstractButton(parent)
    , m_chevron(new DisclosureChevron(metrics.chevronWidth, metrics.chevronGlyphSize))
    , m_layout(new QHBoxLayout(this))
{
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(metrics.height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    m_layout->setContentsMargins(metrics.horizontalPadding, 0, metrics.horizontalPadding, 0);
    m_layout->setSpacing(metrics.spacing);
    m_layout->addWidget(m_chevron);
    m_layout->addWidget(title);
    // A box layout puts its spacing once between the title and the trailing part, whatever
    // spacers lie between them: the fixed spacer makes up the rest of the minimum gap.
    m_layout->addSpacing(std::max(0, minimumGap - metrics.spacing));
    m_layout->addStretch(1);
    if (trailing)
        m_layout->addWidget(trailing, 0, Qt::AlignVCenter);
    for (QWidget *part : {static_cast<QWidget *>(m_chevron), title, trailing}) {
        if (part)
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

void DisclosureHeader::setExpanded(bool expanded, bool animated)
{
    m_chevron->setExpanded(expanded, animated);
}

QSize DisclosureHeader::sizeHint() const
{
    return m_layout->sizeHint();
}

QSize DisclosureHeader::minimumSizeHint() const
{
    return m_layout->minimumSize();
}

void DisclosureHeader::paintEvent(QPaintEvent *)
{
    // The parts draw themselves; the header itself is plain but for the keyboard focus, which
    // it takes from Tab and which Space then toggles.
    if (!ControlStates::showsFocus(this))
        return;
    QPainter painter(this);
    ControlStates::paintFocusRing(painter, QRectF(rect()).adjusted(2, 2, -2, -2), 7, palette());
}
