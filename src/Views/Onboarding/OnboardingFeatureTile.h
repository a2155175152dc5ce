#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// One of the welcome page's three feature tiles: a gradient symbol badge, a title and a detail
// that wraps as far as it needs (never cut), on a translucent card. At least 108 points of
// content height, so tiles side by side line up.
class OnboardingFeatureTile : public QWidget
{
    Q_OBJECT

public:
    OnboardingFeatureTile(const QString &symbolName,
                          const QString &title,
                          const QString &detail,
                          QWidget *parent = nullptr);

    // Parts, by object name: "featureTitle", "featureDetail".
    QLabel *titleLabel() const { return m_title; }
    QLabel *detailLabel() const { return m_detail; }

    static constexpr int padding = 14;
    static constexpr int minimumContentHeight = 108;
    static constexpr qreal cornerRadius = 14;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_detail;
};
