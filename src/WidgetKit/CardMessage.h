#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class SymbolImageView;
class TextBlock;

// A one-symbol message line inside a card: a tinted symbol beside a secondary, selectable text
// that wraps onto as many lines as it needs.
class CardMessage : public QWidget
{
    Q_OBJECT

public:
    CardMessage(const QString &symbol,
                const QColor &tint,
                const QString &message,
                QWidget *parent = nullptr);

    [[nodiscard]] QString message() const;
    void setMessage(const QString &message);
    void setSymbol(const QString &symbol, const QColor &tint);

    // Parts, by object name: "settingsSymbol", "settingsMessage".
    [[nodiscard]] SymbolImageView *symbolImage() const { return m_symbol; }
    [[nodiscard]] TextBlock *messageText() const { return m_message; }

private:
    SymbolImageView *m_symbol;
    TextBlock *m_message;
};
