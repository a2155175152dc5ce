/*
 * Builds the page telling the user that no project was added. It is a centred column of the play
 * badge, a title, a body paragraph, the menu-bar preview and two instructions, inside margins of
 * 56 at the sides, 58 on top and 34 below. Only the preview is handed the reduce-motion flag;
 * everything else is static.
 */
#include "OnboardingMenuBarReminderPage.h"

#include "Look/Palette.h"
#include "Views/Onboarding/OnboardingInstruction.h"
#include "Views/Onboarding/OnboardingStyle.h"
#include "Views/Onboarding/QuillstemMenuBarPreview.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int badgeSide = 76;

// The play symbol in the gradient on a faint accent circle.
class PlayBadge final : public QWidget
{
public:
    PlayBadge()
    {
        setObjectName(QStringLiteral("reminderBadge"));
        // The size is fixed at 76 points so the circle drawn over the whole rect stays round.
        setFixedSize(badgeSide, badgeSide);
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QColor fill = Palette::withOpacity(Palette::onboardingAccent(), 0.14);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
        // A 29-point square centred on the badge: 76 / 2 − 14.5 = 23.5 points from each edge.
        const QRectF symbol(QPointF(width() / 2.0 - 14.5, height() / 2.0 - 14.5), QSizeF(29, 29));
        OnboardingStyle::paintGradientSymbol(painter,
                                             symbol,
                                             QStringLiteral("play.fill"),
                                             OnboardingStyle::surfacesUnder(palette(), fill));
    }
};

} // namespace

OnboardingMenuBarReminderPage::OnboardingMenuBarReminderPage(bool reduceMotion, QWidget *parent)
    : QWidget(parent)
    , m_preview(new QuillstemMenuBarPreview(std::nullopt, reduceMotion))
{
    setObjectName(QStringLiteral("onboardingMenuBarReminderPage"));
    QVBoxLayout *layout = OnboardingStyle::pageColumn(this, QMargins(56, 58, 56, 34));
    layout->addWidget(new PlayBadge, 0, Qt::AlignHCenter);
    layout->addSpacing(23);

    QLabel *title = OnboardingStyle::paragraph(QStringLiteral("Quillstem will wait in your panel"),
                                               OnboardingStyle::titleFont(31),
                                               OnboardingStyle::Tone::primary,
                                               true);
    title->setObjectName(QStringLiteral("reminderTitle"));
    QLabel *body = OnboardingStyle::paragraph(
            QStringLiteral("No project was added. When you’re ready, the play icon is your way "
                           "back into setup—Quillstem will stay out of the way until then."),
            OnboardingStyle::title3Font(),
            OnboardingStyle::Tone::secondary,
            true,
            650);
    layout->addWidget(title);
    layout->addSpacing(8);
    OnboardingStyle::addCentred(layout, body);
    // The preview gets 33 points above and below it: the gap under the badge plus 10 more on each
    // side.
    layout->addSpacing(23 + 10);
    layout->addWidget(m_preview, 0, Qt::AlignHCenter);
    layout->addSpacing(10 + 23);

    auto *instructions = new QWidget;
    // Capped at 570 points however wide the window gets; the Expanding policy lets it use that
    // full width before the cap.
    instructions->setMaximumWidth(570);
    instructions->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *instructionsLayout = new QVBoxLayout(instructions);
    instructionsLayout->setContentsMargins(0, 0, 0, 0);
    instructionsLayout->setSpacing(14);
    // Each instruction takes a symbol name, a title and a line of detail, and the rows sit 14
    // points apart.
    instructionsLayout->addWidget(new OnboardingInstruction(
            QStringLiteral("cursorarrow.click"),
            QStringLiteral("Left-click the play icon"),
            QStringLiteral("With no active project, Quillstem opens the configuration window so "
                           "you can create one.")));
    instructionsLayout->addWidget(new OnboardingInstruction(
            QStringLiteral("contextualmenu.and.cursorarrow"),
            QStringLiteral("Or right-click and choose Configure…"),
            QStringLiteral("The same menu also holds Settings, logs, updates, and Quit.")));
    OnboardingStyle::addCentred(layout, instructions);
    // The trailing stretch takes the column's spare height, so the content stays packed at the top
    // instead of spreading out.
    layout->addStretch(1);
}
