/*
 * Shows the model's log in a LogTextView above a footer with a Copy button, and keeps the two in
 * step. The model's textChanged only starts a single-shot timer with a zero interval, so a burst
 * of changes within one pass of the event loop leads to a single synchronize(). synchronize() asks
 * the model through takeChange() whether the text was replaced or appended, then tells the view to
 * reset or to index the new part. The view reads the text from the model through the source
 * lambda.
 */
#include "LogView.h"

#include "Look/Palette.h"
#include "ViewModels/Log/LogWindowModel.h"
#include "Views/Log/LogTextView.h"
#include "WidgetKit/CardDivider.h"
#include "WidgetKit/ControlStates.h"
#include "WidgetKit/KitStyle.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int footerPadding = 12;

} // namespace

LogView::LogView(LogWindowModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_text(new LogTextView([model]() -> const QString & { return model->text(); }))
    , m_copy(new QPushButton(QStringLiteral("Copy")))
{
    m_text->setObjectName(QStringLiteral("logText"));
    m_text->setFont(KitStyle::monospacedFont(13));
    m_text->setEmptyText(LogWindowModel::placeholder());
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab stops at the text (its selection and scrolling keys); the ring says so.
    ControlStates::addFocusRing(m_text, 0);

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
        if (!m_model->canCopy())
            return;
        QClipboard *clipboard = QApplication::clipboard();
        clipboard->clear();
        clipboard->setText(m_model->text());
    });
    m_textChanged.setSingleShot(true);
    m_textChanged.setInterval(0);
    connect(&m_textChanged, &QTimer::timeout, this, &LogView::synchronize);
    connect(m_model, &LogWindowModel::textChanged, this, &LogView::scheduleSynchronize);
    // The first call takes in whatever the model held before this view existed.
    synchronize();
}

void LogView::scheduleSynchronize()
{
    // A hidden window catches up when it shows again.
    if (isVisible() && !m_textChanged.isActive())
        m_textChanged.start();
}

void LogView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Catches up on changes that scheduleSynchronize() passed over while the view was hidden.
    synchronize();
}

void LogView::synchronize()
{
    // Stopping the timer lets a direct call, such as the one on show, take the place of a pending
    // one.
    m_textChanged.stop();
    m_copy->setEnabled(m_model->canCopy());
    switch (m_model->takeChange()) {
    case LogWindowModel::Change::replaced:
        m_text->reset();
        break;
    case LogWindowModel::Change::appended:
        m_text->textAppended();
        break;
    case LogWindowModel::Change::none:
        break;
    }
}

bool LogView::isShowingPlaceholder() const
{
    // Stays true until the view has indexed some text, even if the model already holds text.
    return m_text->shownText().isEmpty();
}

QString LogView::shownText() const
{
    return isShowingPlaceholder() ? LogWindowModel::placeholder() : m_text->shownText();
}
