#pragma once

#include <QList>
#include <QWidget>

class QVBoxLayout;

// A rounded panel that stacks the rows it is given without space between them: rows bring their
// own padding and height, and callers put dividers between rows. Its background is the named
// "configurationCardBackground", its edge a hairline in the separator colour.
class ConfigurationCard : public QWidget
{
    Q_OBJECT

public:
    explicit ConfigurationCard(const QList<QWidget *> &content = {}, QWidget *parent = nullptr);

    // Appends rows after the ones already there.
    void addContent(const QList<QWidget *> &content);
    QList<QWidget *> content() const { return m_content; }

    static constexpr qreal cornerRadius = 11;
    static constexpr qreal borderWidth = 1;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout;
    QList<QWidget *> m_content;
};
