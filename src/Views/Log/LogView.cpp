#include "LogView.h"

#include "Services/RunLogStore.h"
#include "SettingsUI/SettingsCardDivider.h"
#include "Views/Form/FormStyle.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

constexpr int textPadding = 16;
constexpr int footerPadding = 12;

const QString placeholder = QStringLiteral("No build log is available.");

} // namespace

LogView::LogView(RunLogStore *logStore, QWidget *parent)
    : QWidget(parent)
    , m_logStore(logStore)
    , m_text(new QPlainTextEdit)
    , m_copy(new QPushButton(QStringLiteral("Copy")))
{
    m_text->setObjectName(QStringLiteral("logText"));
    m_text->setReadOnly(true);
    m_text->setUndoRedoEnabled(false);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setFont(FormStyle::monospacedFont(13));
    m_text->document()->setDocumentMargin(textPadding);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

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
    layout->addWidget(new SettingsCardDivider(0));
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
    const QString text = m_logStore ? m_logStore->text() : QString();
    m_copy->setEnabled(!text.isEmpty());
    if (text.isEmpty()) {
        if (!m_showsPlaceholder) {
            m_text->setPlainText(placeholder);
            m_showsPlaceholder = true;
        }
        m_shownLength = 0;
        return;
    }
    const QUuid generation = m_logStore->generation();
    // The same log, grown: only the new part is added. The last character shown is checked too,
    // in case a log was replaced without a new generation.
    const bool grown = !m_showsPlaceholder && generation == m_shownGeneration && m_shownLength > 0
            && text.size() >= m_shownLength && text.at(m_shownLength - 1) == m_shownLast;
    if (!grown) {
        showWhole(text);
    } else if (text.size() > m_shownLength) {
        QTextCursor end(m_text->document());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringView(text).mid(m_shownLength).toString());
    }
    m_shownGeneration = generation;
    m_shownLength = text.size();
    m_shownLast = text.back();
}

void LogView::showWhole(const QString &text)
{
    m_showsPlaceholder = false;
    m_text->setPlainText(text);
}

QString LogView::shownText() const
{
    return m_text->toPlainText();
}
