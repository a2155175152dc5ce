#pragma once

#include <QString>
#include <QWidget>

// A square tile with a system symbol in the middle: filled with the accent gradient and a white
// symbol when accented, otherwise a faint fill and a secondary symbol. Purely decorative: the
// text beside it says what it stands for.
class ConfigurationIconTile : public QWidget
{
    Q_OBJECT

public:
    ConfigurationIconTile(const QString &symbolName,
                          qreal size,
                          bool isAccented,
                          QWidget *parent = nullptr);

    QString symbolName() const { return m_symbolName; }
    void setSymbolName(const QString &symbolName);
    qreal tileSize() const { return m_size; }
    bool isAccented() const { return m_isAccented; }

    // 0.29 of the side (11.02 for a 38-point tile).
    static qreal cornerRadius(qreal size) { return 0.29 * size; }
    // 0.46 of the side (17.48 for a 38-point tile).
    static qreal symbolSize(qreal size) { return 0.46 * size; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbolName;
    qreal m_size;
    bool m_isAccented;
};
