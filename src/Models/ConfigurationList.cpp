/*
 * Holds each configuration as a new shared pointer to a const value: both constructors reserve
 * room and then append each configuration in order, and replace swaps the pointer at one place, so
 * copies of the list go on sharing every other configuration. sortByName orders the pointers by
 * name through StandardOrder::sortBy. Equality compares sizes, then the shared storage, then each
 * pair by pointer and only then by value.
 */
#include "ConfigurationList.h"

#include "Models/StandardOrder.h"

#include <algorithm>

ConfigurationList::ConfigurationList(const QList<RunnerConfiguration> &configurations)
{
    // Reserving first lets the appends below fill the list without growing it again.
    m_elements.reserve(configurations.size());
    for (const RunnerConfiguration &configuration : configurations)
        append(configuration);
}

ConfigurationList::ConfigurationList(std::initializer_list<RunnerConfiguration> configurations)
{
    m_elements.reserve(qsizetype(configurations.size()));
    for (const RunnerConfiguration &configuration : configurations)
        append(configuration);
}

bool ConfigurationList::contains(const RunnerConfiguration &configuration) const
{
    // The iterator dereferences each pointer, so this compares configurations by value and not by
    // identity.
    return std::find(begin(), end(), configuration) != end();
}

QList<RunnerConfiguration> ConfigurationList::toList() const
{
    return QList<RunnerConfiguration>(begin(), end());
}

void ConfigurationList::append(RunnerConfiguration configuration)
{
    // The new value is held by this list alone until the list is copied.
    m_elements.append(std::make_shared<const RunnerConfiguration>(std::move(configuration)));
}

void ConfigurationList::replace(qsizetype index, RunnerConfiguration configuration)
{
    m_elements.replace(index,
                       std::make_shared<const RunnerConfiguration>(std::move(configuration)));
}

void ConfigurationList::sortByName()
{
    StandardOrder::sortBy(m_elements,
                          [](const Element &element) { return QStringView(element->name); });
}

bool operator==(const ConfigurationList &a, const ConfigurationList &b)
{
    if (a.size() != b.size())
        return false;
    // One list and its copy, before either changed.
    if (a.m_elements.constData() == b.m_elements.constData())
        return true;
    // Example: a list of 3000 copied, then one configuration replaced: 2999 pairs are equal by
    // pointer, and only one compares its fields.
    return std::equal(a.m_elements.cbegin(),
                      a.m_elements.cend(),
                      b.m_elements.cbegin(),
                      b.m_elements.cend(),
                      [](const ConfigurationList::Element &x, const ConfigurationList::Element &y) {
                          return x == y || *x == *y;
                      });
}
