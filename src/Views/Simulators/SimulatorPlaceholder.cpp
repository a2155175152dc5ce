/*
 * Builds the placeholder as a symbol above two word-wrapped, plain-text labels in one vertical
 * layout. The getters and the description setter read and write those labels directly, so the
 * shown text is the only state.
 */
#include "Views/Simulators/SimulatorPlaceholder.h"

#include "Look/Palette.h"
#include "WidgetKit/KitStyle.h"
#include "WidgetKit/PaletteFollower.h"
#include "WidgetKit/SymbolImageView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel *centredLabel(const QString &text, const QFont &font)
{
    auto *label = new QLabel(text);
    // Plain text keeps a title or description that contains markup characters from being rendered
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

} // namespace

SimulatorPlaceholder::SimulatorPlaceholder(const QString &symbolName,
                                           const QString &title,
                                           const QString &description,
                                           QWidget *parent)
    : QWidget(parent)
{
    auto *symbol = new SymbolImageView(symbolName, SymbolImageView::Tone::secondary, 36);
    m_title = centredLabel(title, KitStyle::systemFont(17, QFont::DemiBold));
    m_title->setObjectName(QStringLiteral("placeholderTitle"));
    m_description = centredLabel(description, KitStyle::bodyFont());
    m_description->setObjectName(QStringLiteral("placeholderDescription"));
    // Only the description gets the palette's secondary colour; the title keeps the default
    // window-text colour, which gives the two lines their contrast.
    PaletteFollower::derive(m_description, [](QPalette &palette) {
        palette.setColor(QPalette::WindowText, Palette::secondaryColor(palette));
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(8);
    // Equal stretches (factor 1) above and below split the spare height evenly, so the symbol,
    // title and description sit centred vertically whatever the column's height.
    layout->addStretch(1);
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    layout->addWidget(m_title);
    layout->addWidget(m_description);
    layout->addStretch(1);
}

QString SimulatorPlaceholder::title() const
{
    return m_title->text();
}

QString SimulatorPlaceholder::description() const
{
    return m_description->text();
}

void SimulatorPlaceholder::setDescription(const QString &description)
{
    m_description->setText(description);
}
