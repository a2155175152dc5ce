#pragma once

#include "Platform/ModalAlert.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class AppHangTrackingControlling;
class UserDefaults;
struct RunnerConfiguration;

// Building a project runs code the project brings with it, so an interactive run of a project
// the user has not trusted asks first, in a modal alert; ticking its box trusts the project for
// good. The trusted projects are a sorted list of standardized container paths in the user
// defaults, read at every question and written only when the box was ticked. Main thread only.
class ProjectTrustStore
{
public:
    // Shows the alert modally and answers how it closed; the application hands in the one that
    // makes a window of it.
    using ModalPresenter = std::function<ModalAlertResponse(const ModalAlert &alert)>;

    static QString defaultKey() { return QStringLiteral("trustedProjectContainerPaths"); }

    ProjectTrustStore(UserDefaults &defaults,
                      std::unique_ptr<AppHangTrackingControlling> appHangTracking,
                      ModalPresenter modalPresenter,
                      QString key = defaultKey());
    ~ProjectTrustStore();

    ProjectTrustStore(const ProjectTrustStore &) = delete;
    ProjectTrustStore &operator=(const ProjectTrustStore &) = delete;

    // True to go on with the run: the container is trusted already, or the user chose "Build and
    // Run". Hang tracking is paused while the alert is up, which is asked as coming from where
    // the user asked for the run.
    bool confirmTrust(const RunnerConfiguration &configuration, ActionOrigin askedFrom);
    // Every container is asked about again at its next interactive run.
    void resetTrustedContainers();

    // The stored list; empty when absent or not a list of texts.
    QStringList trustedContainerPaths() const;

    // The alert asked for a container at this path (as the configuration holds it).
    static ModalAlert trustAlert(const QString &containerPath);
    // The container's path as a file URL would standardize it: absolute, "." and ".." resolved,
    // no trailing slash; symbolic links are left alone.
    static QString trustedPath(const QString &containerPath);

private:
    UserDefaults &m_defaults;
    std::unique_ptr<AppHangTrackingControlling> m_appHangTracking;
    ModalPresenter m_modalPresenter;
    QString m_key;
};
