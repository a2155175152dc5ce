#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// A short instruction of the last two pages: a gradient symbol in an accent circle, a title and
// a line of detail.
class OnboardingInstruction : public QWidget
{
    Q_OBJECT

public:
    OnboardingInstruction(const QString &symbolName,
                          const QString &title,
                          const QString &detail,
                          QWidget *parent = nullptr);

    // Parts, by object name: "instructionTitle", "instructionDetail".
    QLabel *titleLabel() const { return m_title; }
    QLabel *detailLabel() const { return m_detail; }

private:
    QLabel *m_title;
    QLabel *m_detail;
};
