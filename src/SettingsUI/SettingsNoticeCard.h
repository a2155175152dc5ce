#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class SettingsSymbolImage;
class SettingsText;

// A tinted notice that stands on its own between cards: a symbol, a title and a message on a
// faint wash of the tint with a thin tinted border.
class SettingsNoticeCard : public QWidget
{
    Q_OBJECT

public:
    SettingsNoticeCard(const QString &symbol,
                       const QColor &tint,
                       const QString &title,
                       const QString &message,
                       QWidget *parent = nullptr);

    [[nodiscard]] QColor tint() const { return m_tint; }
    [[nodiscard]] QColor fillColor() const;
    [[nodiscard]] QColor borderColor() const;
    void setTint(const QColor &tint);
    void setTexts(const QString &title, const QString &message);

    // Parts, by object name: "settingsSymbol", "settingsTitle", "settingsMessage".
    [[nodiscard]] SettingsSymbolImage *symbolImage() const { return m_symbol; }
    [[nodiscard]] SettingsText *titleText() const { return m_title; }
    [[nodiscard]] SettingsText *messageText() const { return m_message; }

    static constexpr qreal cornerRadius = 12;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tint;
    SettingsSymbolImage *m_symbol;
    SettingsText *m_title;
    SettingsText *m_message;
};
