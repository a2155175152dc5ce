#pragma once

#include <QString>
#include <QWidget>

// A symbol painted with the onboarding gradient on a faint accent shape: the rounded square of
// the welcome page's tiles or the circle of the instruction rows. Decorative: the text beside it
// says what it stands for.
class OnboardingSymbolBadge : public QWidget
{
    Q_OBJECT

public:
    enum class Shape { roundedSquare, circle };

    struct Metrics
    {
        qreal side = 32;
        qreal symbolSize = 17;
        Shape shape = Shape::roundedSquare;
        qreal cornerRadius = 9;
        qreal fillOpacity = 0.12;
    };

    OnboardingSymbolBadge(const QString &symbolName, Metrics metrics, QWidget *parent = nullptr);

    QString symbolName() const { return m_symbolName; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbolName;
    Metrics m_metrics;
};
