#pragma once

#include "Models/RunnerConfiguration.h"

#include <QList>

#include <compare>
#include <initializer_list>
#include <iterator>
#include <memory>

// The saved configurations in their order, read like a QList but holding each configuration
// once, shared by every copy of the list. A store of thousands of configurations is copied at
// every change (the store's next snapshot, the status menu, the file writer, the editor): a copy
// of the list copies one pointer per configuration, not each configuration's forty fields, and a
// change replaces the configurations it changes without touching the others.
class ConfigurationList
{
public:
    // Never null; never changed once in a list.
    using Element = std::shared_ptr<const RunnerConfiguration>;

    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = RunnerConfiguration;
        using difference_type = qsizetype;
        using pointer = const RunnerConfiguration *;
        using reference = const RunnerConfiguration &;

        const_iterator() = default;
        explicit const_iterator(QList<Element>::const_iterator at)
            : m_at(at)
        { }

        reference operator*() const { return **m_at; }
        pointer operator->() const { return m_at->get(); }
        reference operator[](difference_type offset) const { return *m_at[offset]; }

        const_iterator &operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(m_at++); }
        const_iterator &operator--()
        {
            --m_at;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(m_at--); }
        const_iterator &operator+=(difference_type offset)
        {
            m_at += offset;
            return *this;
        }
        const_iterator &operator-=(difference_type offset)
        {
            m_at -= offset;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type offset)
        {
            return it += offset;
        }
        friend const_iterator operator+(difference_type offset, const_iterator it)
        {
            return it += offset;
        }
        friend const_iterator operator-(const_iterator it, difference_type offset)
        {
            return it -= offset;
        }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b)
        {
            return a.m_at - b.m_at;
        }
        friend bool operator==(const const_iterator &, const const_iterator &) = default;
        friend std::strong_ordering operator<=>(const const_iterator &a, const const_iterator &b)
        {
            return (a.m_at - b.m_at) <=> 0;
        }

    private:
        QList<Element>::const_iterator m_at;
    };
    using iterator = const_iterator;
    using value_type = RunnerConfiguration;
    using size_type = qsizetype;

    ConfigurationList() = default;
    // Explicit: it copies every configuration once, which the store's own list never needs.
    explicit ConfigurationList(const QList<RunnerConfiguration> &configurations);
    ConfigurationList(std::initializer_list<RunnerConfiguration> configurations);

    qsizetype size() const { return m_elements.size(); }
    bool isEmpty() const { return m_elements.isEmpty(); }
    const RunnerConfiguration &at(qsizetype index) const { return *m_elements.at(index); }
    const RunnerConfiguration &operator[](qsizetype index) const { return at(index); }
    const RunnerConfiguration &first() const { return *m_elements.first(); }
    const RunnerConfiguration &constFirst() const { return *m_elements.constFirst(); }
    bool contains(const RunnerConfiguration &configuration) const;
    // The configuration at that place as it is shared, for those who keep it or tell it apart
    // from another by identity.
    const Element &shared(qsizetype index) const { return m_elements.at(index); }

    const_iterator begin() const { return const_iterator(m_elements.cbegin()); }
    const_iterator end() const { return const_iterator(m_elements.cend()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // A list of values, copying every configuration: only where a real QList is needed.
    QList<RunnerConfiguration> toList() const;

    void reserve(qsizetype size) { m_elements.reserve(size); }
    void append(RunnerConfiguration configuration);
    void replace(qsizetype index, RunnerConfiguration configuration);
    // Like QList::move: the configuration at `from` ends at `to`, the others keep their order.
    void move(qsizetype from, qsizetype to) { m_elements.move(from, to); }
    void removeAt(qsizetype index) { m_elements.removeAt(index); }
    void clear() { m_elements.clear(); }
    template<typename Predicate>
    qsizetype removeIf(Predicate predicate)
    {
        return m_elements.removeIf([&](const Element &element) { return predicate(*element); });
    }
    // Stable: equal names keep their order.
    void sortByName();

    // By value, element by element; configurations the two lists share are equal without
    // comparing their fields, so comparing a list with its changed copy costs a pointer check
    // for each configuration the change left alone.
    friend bool operator==(const ConfigurationList &a, const ConfigurationList &b);

private:
    QList<Element> m_elements;
};
