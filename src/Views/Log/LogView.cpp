#include "LogView.h"

#include "Services/RunLogStore.h"
#include "Views/Log/LogTextView.h"
#include "WidgetKit/CardDivider.h"
#include "WidgetKit/KitStyle.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int footerPadding = 12;

const QString placeholder = QStringLiteral("No build log is available.");

} // namespace

LogView::LogView(RunLogStore *logStore, QWidget *parent)
    : QWidget(parent)
    , m_logStore(logStore)
    , m_text(new LogTextView([this]() -> const QString & {
        static const QString nothing;
        return m_logStore ? m_logStore->text() : nothing;
    }))
    , m_copy(new QPushButton(QStringLiteral("Copy")))
{
    m_text->setObjectName(QStringLiteral("logText"));
    m_text->setFont(KitStyle::monospacedFont(13));
    m_text->setEmptyText(placeholder);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    m_copy->setObjectName(QStringLiteral("copyButton"));
    m_copy->setAutoDefault(false);
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(footerPadding, footerPadding, footerPadding, footerPadding);
    footer->addStretch(1);
    footer->addWidget(m_copy);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_text, 1);
    layout->addWidget(new CardDivider(0));
    layout->addLayout(footer);
    setMinimumSize(minimumWidth, minimumHeight);

    connect(m_copy, &QPushButton::clicked, this, [this] {
        if (!m_logStore)
            return;
        QClipboard *clipboard = QApplication::clipboard();
        clipboard->clear();
        clipboard->setText(m_logStore->text());
    });
    m_storeChanged.setSingleShot(true);
    m_storeChanged.setInterval(0);
    connect(&m_storeChanged, &QTimer::timeout, this, &LogView::synchronize);
    if (m_logStore)
        connect(m_logStore, &RunLogStore::textChanged, this, &LogView::scheduleSynchronize);
    synchronize();
}

void LogView::scheduleSynchronize()
{
    // A hidden window catches up when it shows again.
    if (isVisible() && !m_storeChanged.isActive())
        m_storeChanged.start();
}

void LogView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    synchronize();
}

void LogView::synchronize()
{
    m_storeChanged.stop();
    static const QString nothing;
    const QString &text = m_logStore ? m_logStore->text() : nothing;
    const QUuid generation = m_logStore ? m_logStore->generation() : QUuid();
    m_copy->setEnabled(!text.isEmpty());
    // The same log, grown: only the new part is looked at. The last character taken in is
    // checked too, in case a log was replaced without a new generation.
    const bool grown = generation == m_shownGeneration && m_shownLength >= 0
            && text.size() >= m_shownLength
            && (m_shownLength == 0 || text.at(m_shownLength - 1) == m_shownLast);
    if (!grown)
        m_text->reset();
    else if (text.size() > m_shownLength)
        m_text->textAppended();
    m_shownGeneration = generation;
    m_shownLength = text.size();
    m_shownLast = text.isEmpty() ? QChar() : text.back();
}

bool LogView::isShowingPlaceholder() const
{
    return m_text->shownText().isEmpty();
}

QString LogView::shownText() const
{
    return isShowingPlaceholder() ? placeholder : m_text->shownText();
}
