#pragma once

#include <QList>
#include <QWidget>

class QVBoxLayout;

// The rounded, lightly shadowed panel that groups the rows of a section. It adds no space of
// its own: rows and dividers bring their padding.
class Card : public QWidget
{
    Q_OBJECT

public:
    explicit Card(const QList<QWidget *> &content = {}, QWidget *parent = nullptr);

    // Replaces the rows; the previous ones are deleted.
    void setContent(const QList<QWidget *> &content);
    [[nodiscard]] QList<QWidget *> content() const { return m_content; }

    static constexpr qreal cornerRadius = 12;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QVBoxLayout *m_layout;
    QWidget *m_border;
    QList<QWidget *> m_content;
};
