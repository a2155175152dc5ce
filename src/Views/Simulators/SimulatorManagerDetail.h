#pragma once

#include "Models/RunnerConfiguration.h"
#include "Models/SimulatorDevice.h"

#include <QList>
#include <QScrollArea>

class ConfigurationIconTile;
class QPushButton;
class TextBlock;
class SimulatorStatePill;

// The selected simulator in the manager's detail column: a header with its symbol, name and
// state, its properties, a notice when a run uses it and one naming the saved configurations
// on it, and the Duplicate and Delete buttons. It calls nothing itself: the buttons only
// report that they were clicked.
class SimulatorManagerDetail : public QScrollArea
{
    Q_OBJECT

public:
    struct State
    {
        SimulatorDevice device;
        QList<RunnerConfiguration> affectedConfigurations;
        bool isUsedByActiveOperation = false;
        bool isBusy = false;
        bool requiresMutationReview = false;
    };

    explicit SimulatorManagerDetail(QWidget *parent = nullptr);

    void setState(const State &state);
    const State &state() const { return m_state; }

    static constexpr int padding = 26;
    static constexpr int spacing = 22;

Q_SIGNALS:
    void duplicateRequested(const SimulatorDevice &device);
    void deleteRequested(const SimulatorDevice &device);

private:
    struct PropertyRow
    {
        QWidget *row = nullptr;
        QWidget *divider = nullptr;
        TextBlock *value = nullptr;
    };

    PropertyRow addPropertyRow(QLayout *layout, const QString &label, bool monospaced);
    QWidget *notice(const QString &objectName,
                    const QString &symbolName,
                    const QColor &tint,
                    TextBlock **message);

    State m_state;
    ConfigurationIconTile *m_tile;
    TextBlock *m_name;
    TextBlock *m_subtitle;
    SimulatorStatePill *m_pill;
    QList<PropertyRow> m_rows;
    QWidget *m_inUseNotice;
    QWidget *m_usageNotice;
    TextBlock *m_usageMessage = nullptr;
    QPushButton *m_duplicate;
    QPushButton *m_delete;
};
