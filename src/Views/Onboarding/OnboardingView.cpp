/*
 * Builds the onboarding window's content: a scroll area holding the page area, a 1-pixel divider
 * and a translucent footer, with the backdrop lowered behind them. The flow model's stepChanged
 * signal runs showStep, which swaps in a new page only when the step differs from the one shown;
 * every step or editor change then refreshes the footer from OnboardingFooter. Back, Skip and the
 * primary button set the transition edge and then change the flow inside changeWithSpring, so a
 * step change reported during that call reaches the page area with that edge and spring. Saving on
 * the setup step runs as a coroutine guarded by a QPointer and a busy flag.
 */
#include "OnboardingView.h"

#include "Look/Palette.h"
#include "ViewModels/Configuration/ConfigurationEditorModel.h"
#include "ViewModels/Onboarding/OnboardingFlowModel.h"
#include "ViewModels/Onboarding/OnboardingFooter.h"
#include "Views/Onboarding/OnboardingBackdrop.h"
#include "Views/Onboarding/OnboardingMenuBarReminderPage.h"
#include "Views/Onboarding/OnboardingProgressDots.h"
#include "Views/Onboarding/OnboardingReadyPage.h"
#include "Views/Onboarding/OnboardingSetupPage.h"
#include "Views/Onboarding/OnboardingStyle.h"
#include "Views/Onboarding/OnboardingWelcomePage.h"
#include "Views/Onboarding/OnboardingWorkflowPage.h"
#include "WidgetKit/ControlStates.h"
#include "WidgetKit/PaletteFollower.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Every spring in this file uses this damping fraction; only the first value of each SpringMotion
// differs per move.
constexpr double dampingFraction = 0.85;

// The footer's translucent strip.
class FooterBar final : public QWidget
{
public:
    FooterBar()
    {
        setObjectName(QStringLiteral("onboardingFooter"));
        setFixedHeight(OnboardingView::footerHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor material = OnboardingStyle::materialColor(palette());
        // setAlphaF replaces the material's own alpha instead of scaling it, so the strip is 0.4
        // opaque in either thickness.
        material.setAlphaF(0.4f);
        painter.fillRect(rect(), material);
    }
};

QPushButton *footerButton(const QString &objectName, const QString &title)
{
    auto *button = new QPushButton(title);
    button->setObjectName(objectName);
    // Not auto-default: Return goes through the view's shortcuts, never to a focused footer button
    // by default.
    button->setAutoDefault(false);
    button->setMinimumHeight(28);
    return button;
}

QString linkStyle(const QColor &color)
{
    // HexArgb keeps any alpha in the colour, which name() alone would drop.
    return QStringLiteral("QPushButton { background: transparent; border: none; color: %1;"
                          " padding: 6px 4px; }")
            .arg(color.name(QColor::HexArgb));
}

} // namespace

OnboardingView::OnboardingView(OnboardingFlowModel *flowModel,
                               ConfigurationEditorModel *editorModel,
                               std::function<void()> finishAction,
                               bool reduceMotion,
                               QWidget *parent)
    : QWidget(parent)
    , m_flow(flowModel)
    , m_editor(editorModel)
    , m_finishAction(std::move(finishAction))
    , m_reduceMotion(reduceMotion)
    , m_backdrop(new OnboardingBackdrop(this))
    , m_pageArea(new OnboardingPageArea)
{
    setObjectName(QStringLiteral("onboardingView"));
    // Its size as designed; a smaller screen makes it smaller (the placement lowers the least
    // size), and then the pages give up their spare room and, past that, scroll above the footer,
    // which stays in reach.
    setFixedSize(contentWidth, contentHeight);
    QScrollArea *pages
            = OnboardingStyle::scrollArea(QStringLiteral("onboardingPageScroll"), m_pageArea);

    auto *divider = new QWidget;
    divider->setObjectName(QStringLiteral("onboardingFooterDivider"));
    divider->setFixedHeight(1);
    // The divider paints its Window role, which the recipe below sets to the separator colour.
    divider->setAutoFillBackground(true);
    PaletteFollower::derive(divider, [](QPalette &palette) {
        palette.setColor(QPalette::Window, Palette::separatorColor(palette));
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pages, 1);
    layout->addWidget(divider);
    // footer() creates the buttons and dots that the Return shortcut and refreshFooter use, so it
    // must run before either of them.
    layout->addWidget(footer());
    // The backdrop is a child outside the layout. Lowering it puts it under the pages and the
    // footer, and resizeEvent sizes it.
    m_backdrop->lower();

    // Return presses the button the keyboard brought its focus ring to (Back, Skip, a tile), as
    // in any dialog; otherwise the primary button, and only while it can be pressed.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // isAncestorOf keeps a focused button outside this view from being clicked.
            auto *focused = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
            if (focused && focused != m_primary && isAncestorOf(focused)
                && ControlStates::showsFocus(focused) && focused->isEnabled()) {
                focused->click();
                return;
            }
            // While the primary button is disabled, Return does nothing at all.
            if (m_primary->isEnabled())
                primary();
        });
    }

    connect(m_flow, &OnboardingFlowModel::stepChanged, this, &OnboardingView::showStep);
    connect(m_editor, &ConfigurationEditorModel::changed, this, &OnboardingView::refreshFooter);
    // The shown step is recorded before the first page, so a later showStep for the same step
    // keeps that page.
    m_shownStep = m_flow->step();
    // std::nullopt brings the first page in at once, with no spring.
    m_pageArea->setPage(makePage(m_shownStep), m_transitionEdge, std::nullopt);
    refreshFooter();
}

QWidget *OnboardingView::footer()
{
    m_back = footerButton(QStringLiteral("onboardingBack"), QStringLiteral("Back"));
    connect(m_back, &QPushButton::clicked, this, &OnboardingView::back);
    m_skip = footerButton(QStringLiteral("onboardingSkip"), QStringLiteral("Skip for Now"));
    m_skip->setFlat(true);
    m_skip->setCursor(Qt::PointingHandCursor);
    // Its style sheet keeps the palette from reaching it: the view's palette decides.
    PaletteFollower::follow(this, [this] {
        const QString sheet = linkStyle(Palette::secondaryColor(palette()));
        if (m_skip->styleSheet() != sheet)
            m_skip->setStyleSheet(sheet);
    });
    connect(m_skip, &QPushButton::clicked, this, &OnboardingView::skip);
    // The title starts empty; refreshFooter sets it for each step.
    m_primary = footerButton(QStringLiteral("onboardingPrimary"), QString());
    OnboardingStyle::makeProminent(m_primary);
    connect(m_primary, &QPushButton::clicked, this, &OnboardingView::primary);

    m_dots = new OnboardingProgressDots;
    auto *slot = new QWidget;
    slot->setObjectName(QStringLiteral("onboardingProgressSlot"));
    // The fixed slot between two groups of equal stretch sits in the middle of the bar. Example:
    // 860 wide minus 44 of margins, 120 of slot and 32 of spacing leaves 664, so each side gets
    // 332.
    slot->setFixedWidth(dotsSlotWidth);
    auto *slotLayout = new QHBoxLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addWidget(m_dots, 0, Qt::AlignCenter);

    auto *navigation = new QHBoxLayout;
    navigation->setSpacing(10);
    navigation->addWidget(m_back);
    navigation->addWidget(m_skip);
    navigation->addStretch(1);
    auto *primaryGroup = new QHBoxLayout;
    primaryGroup->addStretch(1);
    primaryGroup->addWidget(m_primary);

    auto *bar = new FooterBar;
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(22, 0, 22, 0);
    layout->setSpacing(16);
    layout->addLayout(navigation, 1);
    layout->addWidget(slot);
    layout->addLayout(primaryGroup, 1);
    return bar;
}

QWidget *OnboardingView::makePage(OnboardingStep step) const
{
    switch (step) {
    case OnboardingStep::welcome:
        return new OnboardingWelcomePage(m_reduceMotion);
    case OnboardingStep::workflow:
        return new OnboardingWorkflowPage(m_reduceMotion);
    case OnboardingStep::setup:
        return new OnboardingSetupPage(m_editor);
    case OnboardingStep::ready:
        return new OnboardingReadyPage(m_flow->configuredProjectName().value_or(
                                               OnboardingFlowModel::fallbackProjectName()),
                                       m_reduceMotion);
    case OnboardingStep::menuBarReminder:
        // Falls through to the return below, which also covers any value outside the enumerators.
        break;
    }
    return new OnboardingMenuBarReminderPage(m_reduceMotion);
}

void OnboardingView::changeWithSpring(SpringMotion spring, const std::function<void()> &change)
{
    // The outer pending spring is saved and restored, so nested calls leave it as they found it.
    const std::optional<SpringMotion> outer = m_pendingSpring;
    m_pendingSpring = spring;
    change();
    m_pendingSpring = outer;
}

void OnboardingView::changeWithoutAnimation(const std::function<void()> &change)
{
    const std::optional<SpringMotion> outer = m_pendingSpring;
    // With no spring pending, a step change inside `change` shows its page at once.
    m_pendingSpring.reset();
    change();
    m_pendingSpring = outer;
}

void OnboardingView::showStep()
{
    const OnboardingStep step = m_flow->step();
    // The page is the step's: assigning the same step again keeps it.
    if (step != m_shownStep) {
        m_shownStep = step;
        // Outside changeWithSpring and changeWithoutAnimation, m_pendingSpring is whatever the
        // outermost call restored, std::nullopt unless set elsewhere.
        m_pageArea->setPage(makePage(step), m_transitionEdge, m_pendingSpring);
    }
    refreshFooter();
}

void OnboardingView::refreshFooter()
{
    // The footer's state depends only on the current step and on whether the editor can save.
    const OnboardingFooter state = OnboardingFooter::forStep(m_flow->step(), m_editor->canSave());
    m_back->setVisible(state.showsBackButton);
    m_skip->setVisible(state.showsSkipButton);
    m_dots->setProgressIndex(state.progressIndex);
    // Shown as written: a button would take "&" for a mnemonic.
    m_primary->setText(QString(state.primaryTitle).replace(QLatin1Char('&'), QStringLiteral("&&")));
    m_primary->setEnabled(state.isPrimaryEnabled);
}

void OnboardingView::back()
{
    m_transitionEdge = OnboardingTransitionEdge::leading;
    changeWithSpring({0.32, dampingFraction},
                     [this] { m_flow->setStep(OnboardingSteps::back(m_flow->step())); });
}

void OnboardingView::skip()
{
    m_transitionEdge = OnboardingTransitionEdge::bottom;
    changeWithSpring({0.34, dampingFraction}, [this] { m_flow->skipSetup(); });
}

void OnboardingView::primary()
{
    switch (m_flow->step()) {
    case OnboardingStep::welcome:
    case OnboardingStep::workflow:
        m_transitionEdge = OnboardingTransitionEdge::trailing;
        changeWithSpring({0.34, dampingFraction},
                         [this] { m_flow->setStep(OnboardingSteps::forward(m_flow->step())); });
        return;
    case OnboardingStep::setup:
        // The busy flag turns a second click during a save into a no-op. The QPointer lets the
        // coroutine notice if the view is destroyed while it waits.
        if (!m_isFinishingSetup && m_editor->canSave())
            finishSetup(QPointer(this));
        return;
    case OnboardingStep::ready:
    case OnboardingStep::menuBarReminder:
        // An empty finish action is skipped.
        if (m_finishAction)
            m_finishAction();
        return;
    }
}

// A failure leaves the flow here; the setup page shows the editor's message. That includes a
// configuration the store holds but could not write to disk: the ready page would call it saved.
QCoro::Task<> OnboardingView::finishSetup(QPointer<OnboardingView> self)
{
    self->m_isFinishingSetup = true;
    QCoro::Task<std::optional<RunnerConfiguration>> saving = self->m_editor->saveToDisk(true);
    const std::optional<RunnerConfiguration> saved = co_await std::move(saving);
    // If the view was destroyed while the save was awaited, the coroutine stops without touching
    // it.
    if (!self)
        co_return;
    // The flag is cleared before the checks below, so after a failed save the button works again.
    self->m_isFinishingSetup = false;
    // The user may have gone back meanwhile: the flow moves on only from where it was asked to.
    if (!saved || self->m_flow->step() != OnboardingStep::setup)
        co_return;
    self->m_transitionEdge = OnboardingTransitionEdge::trailing;
    // The lambda runs inside changeWithSpring, before the call returns, so the raw pointer is
    // still valid and the name is copied.
    self->changeWithSpring({0.38, dampingFraction}, [view = self.data(), name = saved->name] {
        view->m_flow->finishSetup(name);
    });
}

void OnboardingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once per model: later shows find Xcode already listed.
    m_editor->start();
}

void OnboardingView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The backdrop covers the whole view, under the footer too, not just the page area.
    m_backdrop->setGeometry(rect());
}
