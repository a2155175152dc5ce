/*
 * Builds a horizontal line containing a warning symbol, a caption that takes up the spare width,
 * extra spacing, and a button whose click runs the given action. The caption gets a fixed object
 * name, while the button gets the one the caller supplies, so the caller can tell its button apart
 * from those of other lines.
 */
#include "SettingsWarningLine.h"

#include "Look/Palette.h"
#include "WidgetKit/KitStyle.h"
#include "WidgetKit/SymbolImageView.h"
#include "WidgetKit/TextBlock.h"

#include <QHBoxLayout>
#include <QPushButton>

QWidget *SettingsWarningLine::make(const QString &caption,
                                   const QString &buttonTitle,
                                   const QString &buttonToolTip,
                                   const QString &buttonObjectName,
                                   std::function<void()> action)
{
    auto *content = new QWidget;
    auto *layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *text = new TextBlock(caption, KitStyle::systemFont(10), TextBlock::Tone::secondary);
    text->setObjectName(QStringLiteral("settingsWarningCaption"));
    auto *button = new QPushButton(buttonTitle);
    button->setObjectName(buttonObjectName);
    button->setToolTip(buttonToolTip);
    // content is the connection's context, so the action is disconnected once the line is deleted.
    QObject::connect(button, &QPushButton::clicked, content, std::move(action));
    layout->addWidget(new SymbolImageView(QStringLiteral("exclamationmark.triangle.fill"),
                                          Palette::systemOrange(),
                                          13),
                      0,
                      Qt::AlignVCenter);
    // Stretch 1 lets the caption take the leftover width, which pushes the button to the trailing
    // edge; each item is centred vertically.
    layout->addWidget(text, 1, Qt::AlignVCenter);
    layout->addSpacing(8);
    layout->addWidget(button, 0, Qt::AlignVCenter);
    return content;
}
