#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class SymbolImageView;
class TextBlock;

// A tinted notice that stands on its own between cards: a symbol, a title and a message on a
// faint wash of the tint with a thin tinted border.
class NoticeCard : public QWidget
{
    Q_OBJECT

public:
    NoticeCard(const QString &symbol,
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
    [[nodiscard]] SymbolImageView *symbolImage() const { return m_symbol; }
    [[nodiscard]] TextBlock *titleText() const { return m_title; }
    [[nodiscard]] TextBlock *messageText() const { return m_message; }

    static constexpr qreal cornerRadius = 12;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tint;
    SymbolImageView *m_symbol;
    TextBlock *m_title;
    TextBlock *m_message;
};
