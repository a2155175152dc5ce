#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// What stands in a column with nothing to show: a large faint symbol, a title and one line of
// explanation, centred.
class SimulatorPlaceholder : public QWidget
{
    Q_OBJECT

public:
    SimulatorPlaceholder(const QString &symbolName,
                         const QString &title,
                         const QString &description,
                         QWidget *parent = nullptr);

    QString title() const;
    QString description() const;
    void setDescription(const QString &description);

private:
    QLabel *m_title;
    QLabel *m_description;
};
