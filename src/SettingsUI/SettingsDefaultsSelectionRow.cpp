/*
 * A settings row whose trailing menu edits one stored string. Each option's title is shown with
 * its id as item data. The stored value selects the matching entry, and choosing an entry writes
 * that id back and signals the change. The value is resynchronized on every show, after the base
 * row has handled the event.
 */
#include "SettingsDefaultsSelectionRow.h"

#include <QComboBox>

namespace {

// A menu that asks for its ideal width whatever its entries, within the row's limits.
class SelectionPicker : public QComboBox
{
public:
    explicit SelectionPicker(QWidget *parent = nullptr)
        : QComboBox(parent)
    {
        setMinimumWidth(SettingsDefaultsSelectionRow::pickerMinimumWidth);
        setMaximumWidth(SettingsDefaultsSelectionRow::pickerMaximumWidth);
    }

    // The width is fixed at the ideal value whatever the entries' text; only the height comes from
    // the combo box.
    QSize sizeHint() const override
    {
        return {SettingsDefaultsSelectionRow::pickerIdealWidth, QComboBox::sizeHint().height()};
    }

    QSize minimumSizeHint() const override
    {
        return {SettingsDefaultsSelectionRow::pickerMinimumWidth,
                QComboBox::minimumSizeHint().height()};
    }
};

QString toText(const QVariant &value)
{
    return value.toString();
}

// An explicit default wins. Otherwise the first option's id is used, or empty text when there are
// no options.
QString initialDefault(const std::optional<QString> &defaultValue,
                       const QList<SettingsSelectionOption> &options)
{
    if (defaultValue)
        return *defaultValue;
    return options.isEmpty() ? QString() : options.first().id;
}

} // namespace

SettingsDefaultsSelectionRow::SettingsDefaultsSelectionRow(
        const QString &symbol,
        const QList<QColor> &iconColors,
        const QString &title,
        const std::optional<QString> &subtitle,
        const QString &key,
        const QList<SettingsSelectionOption> &options,
        const std::optional<QString> &defaultValue,
        SettingsDefaultsStore *store,
        SettingsNotificationPoster *poster,
        const QStringList &notificationsToPost,
        std::function<void(const QString &)> changeAction,
        QWidget *parent)
    : SettingsRow(symbol, iconColors, title, subtitle, new SelectionPicker, parent)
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
    for (const SettingsSelectionOption &option : options)
        m_picker->addItem(option.title, option.id);
    m_value.watch(this, [this](const QString &value) {
        // A stored id that matches no option makes findData return -1, which leaves the menu with
        // no selection.
        m_picker->setCurrentIndex(m_picker->findData(value));
    });
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_value.write(m_picker->itemData(index).toString());
        m_value.storedValueChanged();
    });
}

void SettingsDefaultsSelectionRow::showEvent(QShowEvent *event)
{
    SettingsRow::showEvent(event);
    m_value.resynchronize();
}
