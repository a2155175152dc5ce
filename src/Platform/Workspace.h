#pragma once

#include "RunningApplication.h"
#include "SharedHandle.h"
#include "WorkspaceError.h"
#include "WorkspaceOpenConfiguration.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <memory>

// Opening applications and watching them: what the desktop's workspace offers. Everything is
// used on the main thread.
class Workspace : public QObject
{
    Q_OBJECT

public:
    using OpenResult = std::expected<SharedHandle<RunningApplication>, WorkspaceError>;

    using QObject::QObject;

    // Opens the application bundle at `applicationURL`. A successful open normally carries an
    // application; callers treat a null one as an application that could not be loaded.
    virtual QCoro::Task<OpenResult> openApplication(QUrl applicationURL,
                                                    WorkspaceOpenConfiguration configuration)
            = 0;
    // The applications with this bundle identifier that are running now.
    virtual QList<std::shared_ptr<RunningApplication>> runningApplications(
            const QString &bundleIdentifier) const = 0;
    // Lets `application` take the front from this application.
    virtual void yieldActivation(const RunningApplication &application) = 0;

Q_SIGNALS:
    // Some application ended; sent once per application.
    void applicationTerminated(qint32 processIdentifier);
};
