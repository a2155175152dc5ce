/*
 * Adapts a shared RunningApplication to MacApplicationProcess by forwarding each query and
 * termination call unchanged.
 */
#pragma once

#include "MacApplicationProcess.h"
#include "Platform/RunningApplication.h"

#include <memory>

// A Mac session's view of an application the workspace opened.
class WorkspaceApplicationProcess final : public MacApplicationProcess
{
public:
    // Every member dereferences the pointer without checking it, so it must be non-null.
    explicit WorkspaceApplicationProcess(std::shared_ptr<RunningApplication> application)
        : m_application(std::move(application))
    { }

    qint32 processIdentifier() const override { return m_application->processIdentifier(); }
    bool isTerminated() const override { return m_application->isTerminated(); }
    bool terminate() override { return m_application->terminate(); }
    bool forceTerminate() override { return m_application->forceTerminate(); }

private:
    std::shared_ptr<RunningApplication> m_application;
};
