/*
 * Keeps the table and context provider that later window builds use.
 */
#include "AppWindowHost.h"

AppWindowHost::AppWindowHost(AppWindowTable table, ContextProvider context)
    : m_table(std::move(table))
    , m_context(std::move(context))
{ }
