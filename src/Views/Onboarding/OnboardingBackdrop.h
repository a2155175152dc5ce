#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

// What every page of the walkthrough sits on: the configuration editor's background with two
// soft accent glows, one towards the top-right corner and one towards the bottom-left, both
// reaching past the window's edges. Purely decorative.
//
// The moving pieces of the pages repaint the backdrop under them every frame; the glows are
// large gradients, so they are drawn once for each size and look and kept as one picture.
class OnboardingBackdrop : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingBackdrop(QWidget *parent = nullptr);

    // How many times the picture was drawn: once per size and look.
    int drawCount() const { return m_drawCount; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Look
    {
        QSize size;
        qreal ratio = 0;
        QColor background;
        QColor topGlow;
        QColor bottomGlow;

        bool operator==(const Look &) const = default;
    };

    Look currentLook(qreal ratio) const;
    QPixmap picture(const Look &look) const;

    Look m_look;
    QPixmap m_picture;
    int m_drawCount = 0;
};
