/*
 * Builds the build-log disclosure. Its header carries a summary of the line and diagnostic counts;
 * when expanded, a section below shows filter segments, either the log tail or a diagnostic list,
 * and a caption with Copy and Show in Folder buttons. Expansion and the chosen filter live in the
 * view model, and refresh reads them together with the log to redraw everything. Model changes
 * refresh at once. Log changes are gathered through a zero-interval single-shot timer and skipped
 * while hidden; the show event catches up. When warnings are hidden, a stored warnings filter acts
 * as all.
 */
#include "RunLogDisclosure.h"

#include "Look/Palette.h"
#include "ViewModels/Progress/BuildDiagnosticCounts.h"
#include "ViewModels/Progress/RunProgressLog.h"
#include "ViewModels/Progress/RunProgressText.h"
#include "ViewModels/Progress/RunProgressViewModel.h"
#include "Views/Form/DisclosureHeader.h"
#include "Views/Form/ElidedText.h"
#include "Views/Progress/RunDiagnosticList.h"
#include "Views/Progress/RunLogFilterSegment.h"
#include "Views/Progress/RunLogSummaryView.h"
#include "Views/Progress/RunLogTail.h"
#include "Views/Progress/RunProgressColors.h"
#include "WidgetKit/CardDivider.h"
#include "WidgetKit/KitStyle.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int sectionSpacing = 9;
constexpr int filterSpacing = 6;
constexpr int footerSpacing = 8;
// The footer gets extra spacing of minimumGap − footerSpacing, here 12 − 8 = 4, so that the
// caption and the buttons are at least 12 apart.
constexpr int minimumGap = 12;

// autoDefault is off, so the button never becomes a dialog's default button when it takes focus.
QPushButton *smallButton(const QString &title, const QString &name)
{
    auto *button = new QPushButton(title);
    button->setObjectName(name);
    button->setFont(KitStyle::systemFont(11));
    button->setAutoDefault(false);
    return button;
}

} // namespace

RunLogDisclosure::RunLogDisclosure(RunProgressViewModel *model,
                                   RunProgressLog *log,
                                   bool showsWarnings,
                                   RevealAction revealLogAction,
                                   OpenAction openDiagnosticAction,
                                   QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_runLog(log)
    , m_showsWarnings(showsWarnings)
    , m_revealAction(std::move(revealLogAction))
    , m_summary(new RunLogSummaryView)
    , m_divider(new CardDivider(0))
    , m_section(new QWidget)
    , m_filterBar(new QWidget)
    , m_tail(new RunLogTail)
    , m_list(new RunDiagnosticList(std::move(openDiagnosticAction)))
    , m_caption(new ElidedText(
              QString(), KitStyle::captionFont(), ElidedText::Tone::tertiary, Qt::ElideRight))
    , m_copy(smallButton(QStringLiteral("Copy"), QStringLiteral("copyLogButton")))
    , m_reveal(smallButton(QStringLiteral("Show in Folder"), QStringLiteral("revealLogButton")))
{
    auto *title = new ElidedText(QStringLiteral("Build Log"),
                                 KitStyle::systemFont(12, QFont::Medium),
                                 ElidedText::Tone::primary,
                                 Qt::ElideNone);
    title->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_header = new DisclosureHeader(
            DisclosureHeader::Metrics{6, 9, 9, 14, headerHeight}, title, m_summary);
    m_header->setObjectName(QStringLiteral("buildLogHeader"));
    m_summary->setObjectName(QStringLiteral("buildLogSummary"));
    m_section->setObjectName(QStringLiteral("buildLogSection"));
    m_filterBar->setObjectName(QStringLiteral("logFilterBar"));
    m_tail->setObjectName(QStringLiteral("logTail"));
    m_list->setObjectName(QStringLiteral("diagnosticList"));
    m_caption->setObjectName(QStringLiteral("buildLogCaption"));

    auto *filters = new QHBoxLayout(m_filterBar);
    filters->setContentsMargins(0, 0, 0, 0);
    filters->setSpacing(filterSpacing);
    // One segment is made per filter up front; refresh later hides those not offered rather than
    // remaking them.
    for (RunLogFilter filter : allRunLogFilters()) {
        auto *segment = new RunLogFilterSegment(filter);
        // A click only sets the model's filter; the segments' selection is updated in refresh.
        connect(segment, &QAbstractButton::clicked, this, [this, filter] {
            m_model->setLogFilter(filter);
        });
        m_segments.append(segment);
        filters->addWidget(segment);
    }
    filters->addStretch(1);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(footerSpacing);
    footer->addWidget(m_caption, 1);
    footer->addSpacing(std::max(0, minimumGap - footerSpacing));
    footer->addWidget(m_copy);
    footer->addWidget(m_reveal);

    auto *section = new QVBoxLayout(m_section);
    section->setContentsMargins(14, 11, 14, 13);
    section->setSpacing(sectionSpacing);
    section->addWidget(m_filterBar);
    section->addWidget(m_tail);
    section->addWidget(m_list);
    section->addLayout(footer);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_divider);
    layout->addWidget(m_section);

    // The flag is true only during the model call, so only a refresh inside it animates the
    // header.
    connect(m_header, &QAbstractButton::clicked, this, [this] {
        m_animateNextToggle = true;
        m_model->setLogExpanded(!m_model->isLogExpanded());
        m_animateNextToggle = false;
    });
    connect(m_copy, &QPushButton::clicked, this, [this] {
        // Without a log, Copy does nothing; refresh also keeps the button disabled then.
        if (!m_runLog)
            return;
        QClipboard *clipboard = QApplication::clipboard();
        clipboard->clear();
        clipboard->setText(m_runLog->text());
    });
    connect(m_reveal, &QPushButton::clicked, this, [this] {
        if (m_revealAction)
            m_revealAction();
    });
    connect(m_model, &RunProgressViewModel::changed, this, &RunLogDisclosure::refresh);

    // Zero interval and single shot gather a burst of log signals into one refresh, run once
    // control returns to the event loop.
    m_storeChanged.setSingleShot(true);
    m_storeChanged.setInterval(0);
    connect(&m_storeChanged, &QTimer::timeout, this, &RunLogDisclosure::refresh);
    // Without a log, only model changes and shows refresh this view.
    if (m_runLog) {
        connect(m_runLog, &RunProgressLog::textChanged, this, &RunLogDisclosure::scheduleRefresh);
        connect(m_runLog,
                &RunProgressLog::lineCountChanged,
                this,
                &RunLogDisclosure::scheduleRefresh);
        connect(m_runLog,
                &RunProgressLog::diagnosticsChanged,
                this,
                &RunLogDisclosure::scheduleRefresh);
    }
    refresh();
}

void RunLogDisclosure::setShowsWarnings(bool shows)
{
    // An unchanged setting is a no-op, so it neither touches the model's filter nor refreshes.
    if (shows == m_showsWarnings)
        return;
    m_showsWarnings = shows;
    // A warnings filter that can no longer be shown is reset to all in the model, so the selected
    // segment is always one that is visible.
    if (!shows && m_model->logFilter() == RunLogFilter::warnings)
        m_model->setLogFilter(RunLogFilter::all);
    refresh();
}

RunLogFilter RunLogDisclosure::effectiveFilter() const
{
    const RunLogFilter filter = m_model->logFilter();
    // For example, warnings with warnings hidden gives all; errors and all pass through unchanged.
    return filter == RunLogFilter::warnings && !m_showsWarnings ? RunLogFilter::all : filter;
}

QList<RunLogFilter> RunLogDisclosure::filterSet() const
{
    // With warnings hidden, only all and errors are offered.
    if (m_showsWarnings)
        return allRunLogFilters();
    return {RunLogFilter::all, RunLogFilter::errors};
}

QList<BuildDiagnostic> RunLogDisclosure::visibleDiagnostics() const
{
    if (!m_runLog)
        return {};
    // With warnings hidden, the summary and the filter bar see only errors.
    if (m_showsWarnings)
        return m_runLog->diagnostics();
    return BuildDiagnosticCounts::ofKind(m_runLog->diagnostics(), BuildDiagnostic::Kind::error);
}

QString RunLogDisclosure::caption() const
{
    // Any filtered list gets the double-click hint; the tail's caption depends on whether the run
    // is running or has failed.
    if (effectiveFilter() != RunLogFilter::all)
        return QStringLiteral("Double-click an error to open it in Xcode.");
    const RunnerActivity::Kind activity = m_model->activity().kind();
    if (activity == RunnerActivity::Kind::running || activity == RunnerActivity::Kind::failed)
        return QStringLiteral("Showing the end of the log.");
    return QStringLiteral("Following the tail of the log.");
}

RunLogFilterSegment *RunLogDisclosure::segment(RunLogFilter filter) const
{
    for (RunLogFilterSegment *segment : m_segments) {
        if (segment->filter() == filter)
            return segment;
    }
    return nullptr;
}

void RunLogDisclosure::scheduleRefresh()
{
    // A hidden panel catches up when it shows again.
    if (isVisible() && !m_storeChanged.isActive())
        m_storeChanged.start();
}

void RunLogDisclosure::refresh()
{
    // Stops a pending timer refresh, since this call already covers it.
    m_storeChanged.stop();
    const qint64 lineCount = m_runLog ? m_runLog->lineCount() : 0;
    const QList<BuildDiagnostic> visible = visibleDiagnostics();
    m_summary->set(lineCount, visible, m_showsWarnings);

    const bool expanded = m_model->isLogExpanded();
    m_header->setExpanded(expanded, m_animateNextToggle);
    // The spoken summary is built from the log's full diagnostics together with m_showsWarnings,
    // not from the already-filtered list.
    m_header->setAccessibleName(QStringLiteral("Build Log, ")
                                + RunProgressText::runLogSummary(lineCount,
                                                                 m_runLog
                                                                         ? m_runLog->diagnostics()
                                                                         : QList<BuildDiagnostic>(),
                                                                 m_showsWarnings));
    m_header->setAccessibleDescription(expanded ? QStringLiteral("Collapses the build log")
                                                : QStringLiteral("Expands the build log"));
    m_divider->setVisible(expanded);
    m_section->setVisible(expanded);
    // Copy is enabled or disabled even while collapsed, following whether the log has text.
    m_copy->setEnabled(m_runLog && !m_runLog->text().isEmpty());
    // While collapsed the section is hidden, and its contents stay as they were until a refresh
    // runs while expanded.
    if (!expanded)
        return;

    // With no diagnostics to choose among, the filter bar is hidden.
    m_filterBar->setVisible(!visible.isEmpty());
    const QList<RunLogFilter> offered = filterSet();
    for (RunLogFilterSegment *segment : std::as_const(m_segments)) {
        segment->setVisible(offered.contains(segment->filter()));
        // Selection follows the model's stored filter, not the effective one.
        segment->setSelected(segment->filter() == m_model->logFilter());
    }
    const RunLogFilter filter = effectiveFilter();
    m_tail->setVisible(filter == RunLogFilter::all);
    m_list->setVisible(filter != RunLogFilter::all);
    // All shows the raw tail; any other filter shows the list, built from the model's filtering of
    // the log's full diagnostics.
    if (filter == RunLogFilter::all)
        refreshTail();
    else if (m_runLog)
        m_list->setDiagnostics(m_model->filteredDiagnostics(m_runLog->diagnostics(), filter),
                               filter);
    m_caption->setText(caption());
}

void RunLogDisclosure::refreshTail()
{
    // Without a log, the tail gets an empty view.
    m_tail->setLogText(m_runLog ? QStringView(m_runLog->text()) : QStringView());
}

void RunLogDisclosure::showEvent(QShowEvent *event)
{
    // Catches up on log changes that scheduleRefresh skipped while hidden.
    QWidget::showEvent(event);
    refresh();
}

void RunLogDisclosure::paintEvent(QPaintEvent *)
{
    // The tint is drawn only behind the expanded section; nothing is painted while collapsed.
    if (!m_section->isVisible())
        return;
    QPainter painter(this);
    painter.fillRect(m_section->geometry(), RunProgressColors::expandedSectionTint(palette()));
}
