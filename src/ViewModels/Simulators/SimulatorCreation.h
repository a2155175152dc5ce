#pragma once

#include "Models/SimulatorCatalog.h"
#include "Services/SimulatorManaging.h"

#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stop_token>

class SimulatorManagerModel;

// The simulator manager's create and duplicate operations, on its model's state: the checks,
// the tool's run and, when its answer is uncertain, the listing that settles what it left
// behind. Also the names and types the create and duplicate sheets propose.
class SimulatorCreation
{
public:
    using Model = QPointer<SimulatorManagerModel>;

    static QCoro::Task<bool> create(Model model,
                                    QString name,
                                    QString runtimeIdentifier,
                                    QString deviceTypeIdentifier,
                                    std::stop_token stopToken);
    static QCoro::Task<bool> duplicate(Model model,
                                       SimulatorDevice source,
                                       QString name,
                                       std::stop_token stopToken);

    static std::optional<SimulatorDeviceType> suggestedDeviceType(
            const SimulatorManagerModel &model, const QString &runtimeIdentifier);
    static QString suggestedDuplicateName(const SimulatorCatalog &catalog,
                                          const SimulatorDevice &device);

private:
    // What an uncertain create or duplicate should have left behind.
    struct Expectation
    {
        // "creation" or "duplication"
        QString operationWord;
        QString statusText;
        QString name;
        QString runtimeIdentifier;
        // A new simulator that reports another device type is not ours; one that reports none,
        // or a source that reports none, does not rule it out.
        std::optional<QString> deviceTypeIdentifier;
    };

    // Refuses while a mutation review is required and does nothing while busy; else sets
    // isWorking and clears the lines, then answers the UDIDs a new simulator must not have: a
    // fresh listing's and the catalog's. None, with isWorking cleared again and the listing's
    // failure shown, when the listing fails.
    static QCoro::Task<std::optional<QSet<QString>>> begin(Model model, std::stop_token stopToken);
    // The tool has run (or failed to start): settles the outcome and clears isWorking.
    static QCoro::Task<bool> finish(Model model,
                                    SimulatorManaging::MutationResult result,
                                    Expectation expectation,
                                    QSet<QString> existingUDIDs,
                                    std::stop_token stopToken);
    static QCoro::Task<bool> confirmOutcome(Model model,
                                            Expectation expectation,
                                            QString underlyingFailure,
                                            QSet<QString> existingUDIDs);
};
