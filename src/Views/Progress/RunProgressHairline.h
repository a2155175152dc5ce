#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

class RunProgressViewModel;

// The two-point progress bar across a progress panel: a faint track and a bar as long as the
// model's fraction at the timeline's date, red after a failure, green once the app runs, the
// accent colour otherwise. The bar eases to each new length. A screen reader hears the label
// and "<n> percent".
class RunProgressHairline : public QWidget
{
    Q_OBJECT

public:
    RunProgressHairline(RunProgressViewModel *model,
                        const QString &accessibilityLabel,
                        QWidget *parent = nullptr);

    // The timeline's tick; also called after every change of the model.
    void setDate(const QDateTime &date);
    // The fraction the bar is heading for.
    double fraction() const { return m_fraction; }
    QColor tint() const;

    static constexpr int thickness = 2;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RunProgressViewModel *m_model;
    double m_fraction = 0;
    double m_shown = 0;
    QVariantAnimation m_ease;
};
