/*
 * A fixed-size widget that reads the model's activity on refresh. It either shows its child
 * spinner or paints a check mark or a cross over a white disc.
 */
#include "RunProgressStatusGlyph.h"

#include "Look/Palette.h"
#include "Look/SymbolImages.h"
#include "ViewModels/Progress/RunProgressViewModel.h"
#include "WidgetKit/BusyIndicator.h"
#include "WidgetKit/KitStyle.h"

#include <QPainter>

RunProgressStatusGlyph::RunProgressStatusGlyph(RunProgressViewModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_spinner(new BusyIndicator(this))
{
    setFixedSize(side, side);
    m_spinner->setObjectName(QStringLiteral("runProgressSpinner"));
    m_spinner->setFixedSize(side, side);
    refresh();
}

void RunProgressStatusGlyph::refresh()
{
    // Only failed and running get a mark. Every other kind, stopping included, falls back to the
    // spinner.
    switch (m_model->activity().kind()) {
    case RunnerActivity::Kind::failed:
        m_glyph = Glyph::cross;
        break;
    case RunnerActivity::Kind::running:
        m_glyph = Glyph::checkmark;
        break;
    default:
        m_glyph = Glyph::spinner;
        break;
    }
    m_spinner->setVisible(m_glyph == Glyph::spinner);
    update();
}

void RunProgressStatusGlyph::paintEvent(QPaintEvent *)
{
    // The spinner child draws itself, so nothing is painted under it.
    if (m_glyph == Glyph::spinner)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Two layers: the white mark shows through the coloured disc.
    const QRectF disc = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(disc);
    const bool failed = m_glyph == Glyph::cross;
    // The disc stands out from the white mark inside it and from the panel around it.
    const QColor tint = failed ? Palette::systemRed() : Palette::systemGreen();
    // The tint goes through Palette::legible, with white and the surface behind the widget as the
    // backgrounds it must stand out from.
    SymbolImages::paint(
            painter,
            rect(),
            failed ? QStringLiteral("xmark.circle.fill") : QStringLiteral("checkmark.circle.fill"),
            Palette::legible(
                    tint, {QColor(Qt::white), KitStyle::surface(this)}, Palette::symbolContrast));
}
