#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

class ElidedText;
class QuillstemMenuBarPreview;

// The page after the first configuration was saved: a success badge that springs in when the
// page comes on screen (at once under reduced motion), the configuration's name, where its play
// icon lives, and how to use it.
class OnboardingReadyPage : public QWidget
{
    Q_OBJECT

public:
    OnboardingReadyPage(const QString &configurationName,
                        bool reduceMotion,
                        QWidget *parent = nullptr);

    QString configurationName() const { return m_configurationName; }
    // False until the page was first shown.
    bool isPresented() const { return m_isPresented; }
    // The badge's scale (0.68 to 1) and opacity (0 to 1) now.
    qreal badgeScale() const;
    qreal badgeOpacity() const;
    bool isBadgeSettled() const;

    // Parts, by object name: "readyConfigurationName" and "menuBarPreview".
    ElidedText *nameText() const { return m_name; }
    QuillstemMenuBarPreview *preview() const { return m_preview; }

    static constexpr qreal hiddenBadgeScale = 0.68;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // 0 before the entrance, 1 once it has settled.
    qreal entrance() const;

    QString m_configurationName;
    bool m_reduceMotion;
    bool m_isPresented = false;
    QElapsedTimer m_presentedAt;
    QTimer m_entranceFrames;
    QWidget *m_badge;
    ElidedText *m_name;
    QuillstemMenuBarPreview *m_preview;
};
