#include "SettingsDefaultsSelectionRow.h"

#include "SettingsDefaultsStore.h"
#include "SettingsNotificationPoster.h"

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

    QSize sizeHint() const override
    {
        return {SettingsDefaultsSelectionRow::pickerIdealWidth, QComboBox::sizeHint().height()};
    }

    QSize minimumSizeHint() const override
    {
        return {SettingsDefaultsSelectionRow::pickerMinimumWidth, QComboBox::minimumSizeHint().height()};
    }
};

QString initialDefault(const std::optional<QString> &defaultValue, const QList<SettingsSelectionOption> &options)
{
    if (defaultValue)
        return *defaultValue;
    return options.isEmpty() ? QString() : options.first().id;
}

} // namespace

SettingsDefaultsSelectionRow::SettingsDefaultsSelectionRow(const QString &symbol,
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
    , m_key(key)
    , m_options(options)
    , m_defaultValue(initialDefault(defaultValue, options))
    , m_store(store)
    , m_poster(poster)
    , m_notificationsToPost(notificationsToPost)
    , m_changeAction(std::move(changeAction))
    , m_picker(static_cast<QComboBox *>(trailing()))
    , m_lastValue(selectedValue())
{
    m_picker->setObjectName(QStringLiteral("settingsPicker"));
    m_picker->setAccessibleName(title);
    for (const SettingsSelectionOption &option : options)
        m_picker->addItem(option.title, option.id);
    showValue(m_lastValue);
    if (m_store) {
        connect(m_store, &SettingsDefaultsStore::valueChanged, this, [this](const QString &changedKey) {
            if (changedKey == m_key)
                storedValueChanged();
        });
    }
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        if (m_store && index >= 0)
            m_store->setValue(m_key, m_picker->itemData(index).toString());
        storedValueChanged();
    });
}

QString SettingsDefaultsSelectionRow::selectedValue() const
{
    if (!m_store)
        return m_defaultValue;
    const QVariant stored = m_store->value(m_key);
    return stored.isValid() ? stored.toString() : m_defaultValue;
}

void SettingsDefaultsSelectionRow::showEvent(QShowEvent *event)
{
    SettingsRow::showEvent(event);
    m_lastValue = selectedValue();
    showValue(m_lastValue);
}

void SettingsDefaultsSelectionRow::showValue(const QString &value)
{
    m_picker->setCurrentIndex(m_picker->findData(value));
}

void SettingsDefaultsSelectionRow::storedValueChanged()
{
    if (!isVisible())
        return;
    const QString value = selectedValue();
    showValue(value);
    if (value == m_lastValue)
        return;
    m_lastValue = value;
    if (m_changeAction)
        m_changeAction(value);
    SettingsNotificationPoster::postLater(m_poster, m_notificationsToPost);
}
