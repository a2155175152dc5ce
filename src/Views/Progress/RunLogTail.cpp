/*
 * Shows the tail of the run log in a text field and keeps it scrolled to the bottom. setLogText
 * cuts the tail from the whole log, skips resetting the text when it is unchanged, and scrolls to
 * the end either way. The rangeChanged connection scrolls again once the new text's layout grows
 * the range.
 */
#include "RunLogTail.h"

#include "ViewModels/Progress/RunProgressText.h"
#include "Views/Progress/RunProgressLogField.h"
#include "Views/Progress/RunTextField.h"

#include <QScrollBar>
#include <QVBoxLayout>

RunLogTail::RunLogTail(QWidget *parent)
    : QWidget(parent)
    , m_text(new RunTextField)
{
    m_text->setObjectName(QStringLiteral("logTailText"));
    setFixedHeight(boxHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new RunProgressLogField(m_text));
    // The layout of a new text settles after it was set; the view follows it to the end.
    connect(m_text->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        scrollToEnd();
    });
    // Writes the waiting text at once: an empty log gives an empty tail.
    setLogText(QStringView());
}

void RunLogTail::setLogText(QStringView text)
{
    QString tail = RunProgressText::runLogTail(text);
    // m_hasText makes the first call always write. For example, an empty first tail equals the
    // empty m_tail, yet it still sets the placeholder.
    if (m_hasText && tail == m_tail) {
        scrollToEnd();
        return;
    }
    m_hasText = true;
    m_tail = std::move(tail);
    m_text->setPlainText(m_tail.isEmpty() ? QStringLiteral("Waiting for output…") : m_tail);
    scrollToEnd();
}

QString RunLogTail::shownText() const
{
    return m_text->toPlainText();
}

bool RunLogTail::isAtEnd() const
{
    const QScrollBar *bar = m_text->verticalScrollBar();
    // Equal also when nothing scrolls, since both value and maximum are then 0.
    return bar->value() == bar->maximum();
}

void RunLogTail::scrollToEnd()
{
    QScrollBar *bar = m_text->verticalScrollBar();
    bar->setValue(bar->maximum());
}
