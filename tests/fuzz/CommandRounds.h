#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

class StandinRoot;
struct ServiceFixture;
class ProcessGuard;

// Whole commands, not only their decoding: every input that decodes as a request is handled by a
// real command service over real stores in a temporary folder, with the build, run and simulator
// roads of the stand-in toolchain under a root of its own. Runs it starts go on between inputs,
// so later inputs meet busy runs, retained logs and simulators made earlier.
class CommandRounds
{
public:
    CommandRounds();
    ~CommandRounds();

    // Why the world could not be set up; empty when it is ready.
    QString setUpError() const { return m_setUpError; }

    // Requests of every command with values that reach this world's project, simulators and
    // runtime, and the words a mutator should drop in (its paths, names and identifiers, and
    // texts that break names).
    QList<QByteArray> seeds() const;
    QList<QByteArray> tokens() const;

    // The rules every answer keeps; empty when it kept them. `behaviour` names the command and
    // the outcome, so that inputs reaching a new one join the corpus.
    QString check(const QByteArray &input, QString *behaviour);
    int commandsHandled() const { return m_commandsHandled; }

    // Stops what still runs and checks that no child process outlived it.
    QString finish();

private:
    std::unique_ptr<ProcessGuard> m_guard;
    std::unique_ptr<StandinRoot> m_root;
    std::unique_ptr<ServiceFixture> m_fixture;
    QString m_setUpError;
    int m_commandsHandled = 0;
};
