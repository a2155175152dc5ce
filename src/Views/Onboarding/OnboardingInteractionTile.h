#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// One of the workflow page's two gesture tiles: an upper-case gesture in an accent capsule
// ("LEFT-CLICK"), then what the gesture does, on a translucent card.
class OnboardingInteractionTile : public QWidget
{
    Q_OBJECT

public:
    OnboardingInteractionTile(const QString &gesture,
                              const QString &title,
                              const QString &detail,
                              QWidget *parent = nullptr);

    // Parts, by object name: "interactionGesture", "interactionTitle", "interactionDetail".
    QLabel *gestureLabel() const { return m_gesture; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *detailLabel() const { return m_detail; }

    static constexpr int padding = 13;
    static constexpr qreal cornerRadius = 12;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_gesture;
    QLabel *m_title;
    QLabel *m_detail;
};
