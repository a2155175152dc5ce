#pragma once

#include "CardRow.h"
#include "DefaultsValue.h"
#include "SelectionOption.h"

#include <QStringList>

#include <functional>

class QComboBox;

// A row with a menu whose chosen option's id lives in the user defaults, as text, under the
// caller's key. Changes are handled as by the defaults-backed switch row: the action at once,
// the notifications on a later turn, and nothing while the row is off screen. A stored text that
// matches no option leaves the menu without a chosen entry.
class DefaultsSelectionRow : public CardRow
{
    Q_OBJECT

public:
    DefaultsSelectionRow(const QString &symbol,
                         const QList<QColor> &iconColors,
                         const QString &title,
                         const std::optional<QString> &subtitle,
                         const QString &key,
                         const QList<SelectionOption> &options,
                         const std::optional<QString> &defaultValue,
                         DefaultsStore *store,
                         NotificationPoster *poster,
                         const QStringList &notificationsToPost = {},
                         std::function<void(const QString &)> changeAction = {},
                         QWidget *parent = nullptr);

    [[nodiscard]] QString key() const { return m_value.key(); }
    [[nodiscard]] QList<SelectionOption> options() const { return m_options; }
    // The default when created without one: the first option's id, or the empty text.
    [[nodiscard]] QString defaultValue() const { return m_value.defaultValue(); }
    // The stored text, or the default while the key is absent; reading writes nothing.
    [[nodiscard]] QString selectedValue() const { return m_value.stored(); }
    // The menu, by object name "settingsPicker".
    [[nodiscard]] QComboBox *picker() const { return m_picker; }

    static constexpr int pickerMinimumWidth = 120;
    static constexpr int pickerIdealWidth = 160;
    static constexpr int pickerMaximumWidth = 220;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<SelectionOption> m_options;
    QComboBox *m_picker;
    DefaultsValue<QString> m_value;
};
