/*
 * Puts a disclosure header over a scrolling text field that holds the full failure message.
 * Whether it is open lives in the view model: refresh reads that flag back, sets the header and
 * shows or hides the field. A click toggles the model's flag. m_animateNextToggle is true only
 * during that model call, so only a refresh that runs inside it animates the header; refreshes
 * from elsewhere snap to the new state.
 */
#include "RunFailureDetails.h"

#include "ViewModels/Progress/RunProgressViewModel.h"
#include "Views/Form/DisclosureHeader.h"
#include "Views/Form/ElidedText.h"
#include "Views/Progress/RunProgressLogField.h"
#include "Views/Progress/RunTextField.h"
#include "WidgetKit/KitStyle.h"

#include <QVBoxLayout>

RunFailureDetails::RunFailureDetails(RunProgressViewModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_text(new RunTextField)
{
    auto *title = new ElidedText(QStringLiteral("Show Full Error"),
                                 KitStyle::captionFont(),
                                 ElidedText::Tone::secondary,
                                 Qt::ElideNone);
    title->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_header = new DisclosureHeader(DisclosureHeader::Metrics{7, 9, 5, 0, 18}, title, nullptr);
    m_header->setObjectName(QStringLiteral("showFullErrorHeader"));
    m_text->setObjectName(QStringLiteral("fullErrorText"));
    m_field = new RunProgressLogField(m_text);
    // As tall as designed where the screen has room; on a screen too small for the panel the
    // error gives up height (it scrolls) so that the buttons below it stay on the screen.
    m_field->setPreferredHeight(fieldHeight);
    m_field->setMinimumHeight(leastFieldHeight);
    m_field->setMaximumHeight(fieldHeight);
    // The Maximum policy lets the layout shrink the field from fieldHeight toward leastFieldHeight
    // but never grow it past fieldHeight.
    m_field->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(leadingPadding, 0, trailingPadding, bottomPadding);
    // The one gap in this layout, between the header and the field.
    layout->setSpacing(fieldTopPadding);
    layout->addWidget(m_header);
    layout->addWidget(m_field);

    connect(m_header, &QAbstractButton::clicked, this, [this] {
        m_animateNextToggle = true;
        m_model->setFullErrorExpanded(!m_model->isFullErrorExpanded());
        m_animateNextToggle = false;
    });
    // Sets the header, the field's visibility and the text before the first show.
    refresh();
}

void RunFailureDetails::refresh()
{
    const bool expanded = m_model->isFullErrorExpanded();
    m_header->setExpanded(expanded, m_animateNextToggle);
    m_header->setAccessibleName(QStringLiteral("Show Full Error"));
    m_field->setVisible(expanded);
    // A missing message shows as empty text.
    const QString message = m_model->fullFailureMessage().value_or(QString());
    // Text is set only when the message changed, so repeated refreshes leave the field's text as
    // it is.
    if (m_text->toPlainText() != message)
        m_text->setPlainText(message);
}
