#pragma once

#include <QLayout>
#include <QMargins>

// Lays out a pane's one content column: padded on all sides, at most `maximumWidth` wide and
// centred in what the padding leaves, at the height the column needs for that width.
class PaneColumnLayout : public QLayout
{
    Q_OBJECT

public:
    PaneColumnLayout(int maximumWidth, const QMargins &padding, QWidget *parent = nullptr);
    ~PaneColumnLayout() override;

    // The column's rectangle in `area` when it needs `columnHeight` (before padding).
    [[nodiscard]] static QRect columnRect(const QRect &area,
                                          int maximumWidth,
                                          const QMargins &padding,
                                          int columnHeight);

    [[nodiscard]] int maximumColumnWidth() const { return m_maximumWidth; }
    [[nodiscard]] QMargins padding() const { return m_padding; }

    void addItem(QLayoutItem *item) override;
    [[nodiscard]] int count() const override;
    [[nodiscard]] QLayoutItem *itemAt(int index) const override;
    [[nodiscard]] QLayoutItem *takeAt(int index) override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    [[nodiscard]] int columnHeight(int columnWidth) const;

    int m_maximumWidth;
    QMargins m_padding;
    QLayoutItem *m_item = nullptr;
};
