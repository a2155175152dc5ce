#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class SettingsSymbolImage;
class SettingsText;

// A one-symbol message line inside a card: a tinted symbol beside a secondary, selectable text
// that wraps onto as many lines as it needs.
class SettingsCardMessage : public QWidget
{
    Q_OBJECT

public:
    SettingsCardMessage(const QString &symbol,
                        const QColor &tint,
                        const QString &message,
                        QWidget *parent = nullptr);

    [[nodiscard]] QString message() const;
    void setMessage(const QString &message);
    void setSymbol(const QString &symbol, const QColor &tint);

    // Parts, by object name: "settingsSymbol", "settingsMessage".
    [[nodiscard]] SettingsSymbolImage *symbolImage() const { return m_symbol; }
    [[nodiscard]] SettingsText *messageText() const { return m_message; }

private:
    SettingsSymbolImage *m_symbol;
    SettingsText *m_message;
};
