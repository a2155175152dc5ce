#pragma once

#include <QByteArray>
#include <QList>

#include <random>

// Makes new inputs for the request decoder from a corpus of old ones: byte-level damage, JSON
// tokens and key names dropped in at random places, splices of two inputs, and edits of the
// parsed object (a key removed, a value swapped for one of another type, deep nesting).
class ProtocolMutator
{
public:
    explicit ProtocolMutator(std::uint64_t seed)
        : m_random(seed)
    { }

    QByteArray mutate(const QList<QByteArray> &corpus);
    // Words of the world the inputs meet (paths, names), dropped in like the built-in ones.
    void addTokens(const QList<QByteArray> &tokens) { m_tokens += tokens; }
    std::size_t below(std::size_t bound) { return bound == 0 ? 0 : m_random() % bound; }

private:
    QByteArray mutateOnce(QByteArray input, const QList<QByteArray> &corpus);
    QByteArray mutateStructure(const QByteArray &input);
    QByteArray token();

    std::mt19937_64 m_random;
    QList<QByteArray> m_tokens;
};
