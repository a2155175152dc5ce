/*
 * Builds the top of a progress panel: the destination tile, a status glyph and title on one line,
 * and beneath them either a one-line detail or a wrapping failure text, with an optional trailing
 * widget at the right. refresh reads everything again from the model and, if present, the log. The
 * constructor calls refresh once; nothing here connects to the model, so later changes need
 * another call.
 */
#include "RunProgressHeader.h"

#include "Look/Palette.h"
#include "ViewModels/Progress/RunProgressLog.h"
#include "ViewModels/Progress/RunProgressViewModel.h"
#include "Views/Form/ConfigurationIconTile.h"
#include "Views/Form/ElidedText.h"
#include "Views/Progress/RunProgressStatusGlyph.h"
#include "WidgetKit/KitStyle.h"
#include "WidgetKit/TextBlock.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int titleLineSpacing = 7;
constexpr int textSpacing = 3;
constexpr int headerMinimumGap = 12;

} // namespace

RunProgressHeader::RunProgressHeader(RunProgressViewModel *model,
                                     RunProgressLog *log,
                                     QWidget *trailing,
                                     QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_log(log)
    , m_tile(new ConfigurationIconTile(model->destinationSymbolName(), tileSize, true))
    , m_glyph(new RunProgressStatusGlyph(model))
    , m_title(new ElidedText(QString(),
                             KitStyle::systemFont(13, QFont::DemiBold),
                             ElidedText::Tone::primary,
                             Qt::ElideRight))
    , m_detail(new ElidedText(
              QString(), KitStyle::captionFont(), ElidedText::Tone::secondary, Qt::ElideMiddle))
    , m_failureDetail(new TextBlock(QString(), KitStyle::captionFont(), TextBlock::Tone::secondary))
{
    m_tile->setObjectName(QStringLiteral("destinationTile"));
    m_glyph->setObjectName(QStringLiteral("statusGlyph"));
    m_title->setObjectName(QStringLiteral("runTitle"));
    m_detail->setObjectName(QStringLiteral("runDetail"));
    m_failureDetail->setObjectName(QStringLiteral("runFailureDetail"));
    // The failure text wraps, but only up to failureLineLimit lines.
    m_failureDetail->setMaximumLineCount(failureLineLimit);
    // Ignored widths let long titles and details elide instead of widening the fixed-width column.
    m_detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(titleLineSpacing);
    titleLine->addWidget(m_glyph);
    titleLine->addWidget(m_title, 1);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(textSpacing);
    texts->addLayout(titleLine);
    texts->addWidget(m_detail);
    texts->addWidget(m_failureDetail);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 2, 14, 12);
    layout->setSpacing(spacing);
    layout->addWidget(m_tile, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    if (trailing) {
        // The spacer only tops up the layout's spacing, so the gap before the trailing widget is
        // at least headerMinimumGap. For example, a spacing of 8 gets 4 more points; a spacing of
        // 12 or more gets none.
        layout->addSpacing(std::max(0, headerMinimumGap - spacing));
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    // The tile plus the top and bottom margins of 2 and 12.
    setMinimumHeight(tileSize + 2 + 12);
    refresh();
}

void RunProgressHeader::refresh()
{
    m_tile->setSymbolName(m_model->destinationSymbolName());
    m_glyph->refresh();
    m_title->setText(m_model->title());
    const QList<BuildDiagnostic> diagnostics
            = m_log ? m_log->diagnostics() : QList<BuildDiagnostic>();
    const bool showsWarnings = !m_log || m_log->showsBuildWarnings();
    const RunnerActivity::Kind activity = m_model->activity().kind();
    const bool failed = activity == RunnerActivity::Kind::failed;
    // A failure gets the wrapping text built from the diagnostics, a running app the subtitle, and
    // any other activity the configuration summary.
    if (failed)
        m_failureDetail->setText(m_model->failureSubtitle(diagnostics));
    else if (activity == RunnerActivity::Kind::running)
        m_detail->setText(m_model->subtitle(diagnostics, showsWarnings));
    else
        m_detail->setText(m_model->configurationSummary());
    // Both are set on every refresh, so exactly one of the two details shows.
    m_failureDetail->setVisible(failed);
    m_detail->setVisible(!failed);
}

QString RunProgressHeader::detailText() const
{
    return isDetailWrapping() ? m_failureDetail->text() : m_detail->text();
}

bool RunProgressHeader::isDetailWrapping() const
{
    // isHidden reflects the choice refresh made even while the header itself is off screen, where
    // isVisible would be false.
    return !m_failureDetail->isHidden();
}
