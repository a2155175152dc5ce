#pragma once

#include <QWidget>

#include <optional>

// The rounded box the build log's tail, its diagnostics and the full error are shown in: the
// "runProgressLogField" fill with a hairline edge in the separator colour, around one child.
class RunProgressLogField : public QWidget
{
    Q_OBJECT

public:
    explicit RunProgressLogField(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    // The height the field asks for where there is room for it; by default its content's.
    void setPreferredHeight(int height);
    QSize sizeHint() const override;

    static constexpr qreal cornerRadius = 7;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_content;
    std::optional<int> m_preferredHeight;
};
