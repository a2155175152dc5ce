/*
 * Fills the build log header's summary row from a line count and the diagnostics the disclosure
 * currently shows. set finds the most severe kind present and turns the badge into a red error
 * count or a yellow warning count, hiding it when there is none. The line text then follows the
 * badge after a separator, or stands alone. summaryText joins the visible parts as one reads them.
 */
#include "RunLogSummaryView.h"

#include "Look/DynamicColor.h"
#include "Look/Palette.h"
#include "ViewModels/Progress/BuildDiagnosticCounts.h"
#include "ViewModels/Progress/RunProgressText.h"
#include "Views/Form/ElidedText.h"
#include "Views/Form/SymbolLabel.h"
#include "Views/Progress/RunProgressColors.h"
#include "WidgetKit/KitStyle.h"

#include <QHBoxLayout>

namespace {

constexpr qreal badgeSymbolSize = 8;

} // namespace

RunLogSummaryView::RunLogSummaryView(QWidget *parent)
    : QWidget(parent)
    , m_badge(new SymbolLabel(
              QStringLiteral("circle.fill"), badgeSymbolSize, QString(), KitStyle::captionFont()))
    , m_lines(new ElidedText(
              QString(), KitStyle::captionFont(), ElidedText::Tone::secondary, Qt::ElideNone))
{
    m_badge->setObjectName(QStringLiteral("logSummaryBadge"));
    m_lines->setObjectName(QStringLiteral("logSummaryLines"));
    // Fixed, so the row takes exactly its hint in the header instead of stretching.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(m_badge);
    layout->addWidget(m_lines);
}

void RunLogSummaryView::set(qint64 lineCount,
                            const QList<BuildDiagnostic> &visibleDiagnostics,
                            bool showsWarnings)
{
    using namespace BuildDiagnosticCounts;
    const QString lines = RunProgressText::lineCountText(lineCount);
    // Without any visible diagnostics there is no kind, and the badge is hidden.
    const std::optional<BuildDiagnostic::Kind> kind = mostSevereKind(visibleDiagnostics);
    m_badge->setVisible(kind.has_value());
    if (!kind) {
        // While warnings are hidden, an empty list says nothing about warnings, so only the line
        // count is written.
        m_lines->setText(showsWarnings ? lines + QStringLiteral(" · no warnings") : lines);
        return;
    }
    // With errors, only errorCount goes into the badge, so warnings alongside them are not counted
    // in this row.
    if (*kind == BuildDiagnostic::Kind::error) {
        m_badge->set(QStringLiteral("circle.fill"),
                     RunProgressText::countedNoun(errorCount(visibleDiagnostics),
                                                  QStringLiteral("error")));
        m_badge->setTint(Palette::systemRed());
    } else {
        m_badge->set(QStringLiteral("exclamationmark.triangle.fill"),
                     RunProgressText::countedNoun(warningCount(visibleDiagnostics),
                                                  QStringLiteral("warning")));
        m_badge->setTint(Palette::systemYellow());
    }
    // The separator leads here because the badge stands before the lines.
    m_lines->setText(QStringLiteral("· ") + lines);
}

QString RunLogSummaryView::summaryText() const
{
    // isHidden, not isVisible: it reflects only setVisible(false), so the text is right even while
    // the row is off screen.
    return m_badge->isHidden() ? m_lines->text()
                               : m_badge->text() + QLatin1Char(' ') + m_lines->text();
}
