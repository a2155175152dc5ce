/*
 * Puts a menu of options in a card row and ties its chosen entry to a text stored under a key.
 * Each option's id is kept as that entry's item data. A DefaultsValue reads the stored text and
 * selects the matching entry through watch, and the user's choices go back to the store through
 * write followed by storedValueChanged. Showing the row syncs the menu with the store again
 * without running the change handling.
 */
#include "DefaultsSelectionRow.h"

#include <QComboBox>

namespace {

// A menu that asks for its ideal width whatever its entries, within the row's limits.
class SelectionPicker : public QComboBox
{
public:
    // The minimum and maximum widths bound what the layout may give; the hints below set the
    // preferred width inside them.
    explicit SelectionPicker(QWidget *parent = nullptr)
        : QComboBox(parent)
    {
        setMinimumWidth(DefaultsSelectionRow::pickerMinimumWidth);
        setMaximumWidth(DefaultsSelectionRow::pickerMaximumWidth);
    }

    QSize sizeHint() const override
    {
        // Reports 160 whatever the entries, so the width does not follow the longest title;
        // CardRow fixes the trailing control's horizontal policy, so 160 is the width the menu
        // gets.
        return {DefaultsSelectionRow::pickerIdealWidth, QComboBox::sizeHint().height()};
    }

    QSize minimumSizeHint() const override
    {
        return {DefaultsSelectionRow::pickerMinimumWidth, QComboBox::minimumSizeHint().height()};
    }
};

QString toText(const QVariant &value)
{
    return value.toString();
}

// An explicit default is used even if no option has that id; otherwise the first option's id, or
// an empty text when there are no options.
QString initialDefault(const std::optional<QString> &defaultValue,
                       const QList<SelectionOption> &options)
{
    if (defaultValue)
        return *defaultValue;
    return options.isEmpty() ? QString() : options.first().id;
}

} // namespace

// The picker is created for the CardRow base, so trailing() returns it and the static_cast gets
// the QComboBox back.
DefaultsSelectionRow::DefaultsSelectionRow(const QString &symbol,
                                           const QList<QColor> &iconColors,
                                           const QString &title,
                                           const std::optional<QString> &subtitle,
                                           const QString &key,
                                           const QList<SelectionOption> &options,
                                           const std::optional<QString> &defaultValue,
                                           DefaultsStore *store,
                                           NotificationPoster *poster,
                                           const QStringList &notificationsToPost,
                                           std::function<void(const QString &)> changeAction,
                                           QWidget *parent)
    : CardRow(symbol, iconColors, title, subtitle, new SelectionPicker, parent)
    , m_options(options)
    , m_picker(static_cast<QComboBox *>(trailing()))
    , m_value(key,
              initialDefault(defaultValue, options),
              toText,
              store,
              poster,
              notificationsToPost,
              std::move(changeAction))
{
    m_picker->setObjectName(QStringLiteral("settingsPicker"));
    m_picker->setAccessibleName(title);
    for (const SelectionOption &option : options)
        m_picker->addItem(option.title, option.id);
    m_value.watch(this, [this](const QString &value) {
        // findData gives -1 for a stored text that no option carries, and index -1 leaves no entry
        // chosen.
        m_picker->setCurrentIndex(m_picker->findData(value));
    });
    // activated fires only on a user's choice, not when the watch sets the index, so selecting an
    // entry from code never writes back.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_value.write(m_picker->itemData(index).toString());
        // Called after the write as well, so a store that emits nothing, or refused the value,
        // still gets the menu reset and the change handled.
        m_value.storedValueChanged();
    });
}

void DefaultsSelectionRow::showEvent(QShowEvent *event)
{
    CardRow::showEvent(event);
    // Picks up values written while the row was hidden, which storedValueChanged ignored, without
    // running the action or posting notifications.
    m_value.resynchronize();
}
