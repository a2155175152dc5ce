#include "Views/Onboarding/OnboardingPageArea.h"
#include "WidgetKit/KitStyle.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QGraphicsOpacityEffect>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>
#include <optional>

namespace {

// A page like the walkthrough's: a card in it casts a shadow, an effect of its own inside the
// page's fade.
QWidget *pageWithAShadowedCard(const QString &name)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    auto *card = new QWidget;
    card->setObjectName(name + QStringLiteral("Card"));
    card->setAutoFillBackground(true);
    card->setMinimumSize(200, 60);
    KitStyle::setShadow(card, QColor(0, 0, 0, 40), 6, QPointF(0, 2));
    layout->addWidget(card);
    return page;
}

// Whether the page shows at full opacity now: without a fade, or with one at its end.
bool drawnAtFullOpacity(const QWidget *page)
{
    const auto *fade = qobject_cast<const QGraphicsOpacityEffect *>(page->graphicsEffect());
    return !page->graphicsEffect() || (fade && qFuzzyCompare(fade->opacity(), 1.0));
}

// The first moment, in whole milliseconds, at which the spring has passed its end while it has
// not settled yet.
std::optional<std::chrono::milliseconds> firstOvershoot(const SpringMotion &spring)
{
    for (std::chrono::milliseconds at{0}; at.count() / 1000.0 < spring.settlingDuration(); ++at) {
        if (spring.progress(at.count() / 1000.0) >= 1)
            return at;
    }
    return std::nullopt;
}

} // namespace

class TestOnboardingPageArea : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shadowsInAPageAtFullOpacityNeedNoSecondPainter();
};

// A spring overshoots, and the incoming page is then at full opacity before the change has
// settled. A fade kept at full opacity draws the page straight onto the window while its painter
// is open there, and a card's shadow in the page then opens a second painter on the same window:
// the card and everything painted after it in that frame were lost.
void TestOnboardingPageArea::shadowsInAPageAtFullOpacityNeedNoSecondPainter()
{
    QWidget window;
    window.resize(480, 320);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *area = new OnboardingPageArea;
    layout->addWidget(area);
    area->setPage(pageWithAShadowedCard(QStringLiteral("first")), {}, std::nullopt);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The change's time is the test's: it stands at the overshoot, however late a frame comes.
    auto now = std::chrono::steady_clock::now();
    area->setClock([&now] { return now; });
    const SpringMotion spring;
    QWidget *incoming = pageWithAShadowedCard(QStringLiteral("second"));
    area->setPage(incoming, OnboardingTransitionEdge::trailing, spring);
    QVERIFY(area->isTransitioning());
    QVERIFY(!drawnAtFullOpacity(incoming));
    const auto overshoot = firstOvershoot(spring);
    QVERIFY(overshoot);
    now += *overshoot;
    QTRY_VERIFY_WITH_TIMEOUT(drawnAtFullOpacity(incoming), QuillstemTest::hangBoundMs(3000));
    QVERIFY(area->isTransitioning());
    // Painted at once, while the page is still at full opacity.
    window.repaint();
    area->finishTransition();
    QVERIFY(!incoming->graphicsEffect());
}

QS_REGISTER_TEST(TestOnboardingPageArea);
#include "tst_OnboardingPageArea.moc"
