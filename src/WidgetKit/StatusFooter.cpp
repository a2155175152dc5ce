#include "StatusFooter.h"

#include "BusyIndicator.h"
#include "KitStyle.h"
#include "Look/Palette.h"
#include "TextBlock.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A standard divider across the full width.
class FooterDivider : public QWidget
{
public:
    explicit FooterDivider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setObjectName(QStringLiteral("settingsFooterDivider"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::separatorColor(palette()));
    }
};

} // namespace

StatusFooter::StatusFooter(const QString &status, bool isBusy, QWidget *actions, QWidget *parent)
    : QWidget(parent)
    // Made in the footer: a spinner shown before it has a parent would map as a window of its
    // own.
    , m_busy(new BusyIndicator(this))
    , m_status(new TextBlock(status, KitStyle::subheadlineFont(), TextBlock::Tone::secondary))
    , m_actions(actions)
{
    m_busy->setObjectName(QStringLiteral("settingsBusyIndicator"));
    m_status->setObjectName(QStringLiteral("settingsStatus"));
    m_status->setMaximumLineCount(maximumStatusLines);
    m_busy->setVisible(isBusy);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("settingsStatusBar"));
    bar->setMinimumHeight(minimumBarHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(horizontalPadding, 0, horizontalPadding, 0);
    row->setSpacing(spacing);
    // A hidden spinner takes no spacing: the status then starts at the padding.
    row->addWidget(m_busy, 0, Qt::AlignVCenter);
    row->addWidget(m_status, 1, Qt::AlignVCenter);
    if (m_actions) {
        // Spacing and this together keep the buttons at least 12 clear of the status.
        row->addSpacing(minimumActionGap - spacing);
        row->addWidget(m_actions, 0, Qt::AlignVCenter);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new FooterDivider(this));
    layout->addWidget(bar);
}

QString StatusFooter::status() const
{
    return m_status->text();
}

bool StatusFooter::isBusy() const
{
    return !m_busy->isHidden();
}

void StatusFooter::setStatus(const QString &status)
{
    m_status->setText(status);
}

void StatusFooter::setBusy(bool busy)
{
    m_busy->setVisible(busy);
}

void StatusFooter::paintEvent(QPaintEvent *)
{
    // The bar's material: the window's own colour, so the footer reads as part of the window.
    QPainter painter(this);
    painter.fillRect(rect(), Palette::windowBackgroundColor(palette()));
}
