/*
 * Decides whether an interactive run of a project may go on, asking in a modal alert unless the
 * container's standardized path is already stored. confirmTrust reads the stored list, compares
 * paths in composed Unicode form, and pauses hang tracking around the alert. When the user picks
 * the first button with the box ticked, it writes the list back sorted and deduplicated.
 * trustedContainerPaths accepts only a string list or a variant list whose elements are all texts.
 */
#include "ProjectTrustStore.h"

#include "Models/PathText.h"
#include "Models/RunnerConfiguration.h"
#include "Models/StandardizedPath.h"
#include "Platform/AppHangTrackingControlling.h"
#include "Platform/SoftAssert.h"
#include "Platform/UserDefaults.h"
#include "Services/PlainTextOrder.h"

#include <QDir>
#include <QVariant>

#include <algorithm>

ProjectTrustStore::ProjectTrustStore(UserDefaults &defaults,
                                     std::unique_ptr<AppHangTrackingControlling> appHangTracking,
                                     ModalPresenter modalPresenter,
                                     QString key)
    : m_defaults(defaults)
    , m_appHangTracking(std::move(appHangTracking))
    , m_modalPresenter(std::move(modalPresenter))
    , m_key(std::move(key))
{
    // Every use below checks for null, so a missing dependency is survived.
    QS_SOFT_ASSERT(m_appHangTracking);
    QS_SOFT_ASSERT(m_modalPresenter);
}

ProjectTrustStore::~ProjectTrustStore() = default;

bool ProjectTrustStore::confirmTrust(const RunnerConfiguration &configuration,
                                     ActionOrigin askedFrom)
{
    const QString path = trustedPath(configuration.container.path);
    // Paths are compared in NFC, so a stored path in decomposed form still matches the same
    // characters.
    const QString composed = path.normalized(QString::NormalizationForm_C);
    const QStringList trusted = trustedContainerPaths();
    if (std::any_of(trusted.cbegin(), trusted.cend(), [&](const QString &stored) {
            return stored.normalized(QString::NormalizationForm_C) == composed;
        }))
        return true;

    ModalAlert alert = trustAlert(configuration.container.path);
    alert.askedFrom = askedFrom;
    if (m_appHangTracking)
        m_appHangTracking->pause();
    // Without a presenter nobody can say yes: the run does not start.
    const ModalAlertResponse response
            = m_modalPresenter ? m_modalPresenter(alert) : ModalAlertResponse{};
    if (m_appHangTracking)
        m_appHangTracking->resume();

    // Any response other than the first button, "Build and Run", refuses the run, whatever the box
    // says.
    if (response.code != ModalAlertResponse::firstButton)
        return false;
    // The standardized path is what gets stored, and sortedUnique drops it if an equivalent
    // spelling is already listed.
    if (response.suppressionButtonChecked) {
        // Read again: the list may have changed while the alert was up.
        const QStringList paths = PlainTextOrder::sortedUnique(trustedContainerPaths() << path);
        // A list of one text would read back from the settings file as a plain text, so the
        // paths are written as a variant list, which keeps its shape at any length.
        m_defaults.setValue(m_key, QVariantList(paths.cbegin(), paths.cend()));
    }
    return true;
}

void ProjectTrustStore::resetTrustedContainers()
{
    // Once the key is removed, trustedContainerPaths returns an empty list.
    m_defaults.remove(m_key);
}

QStringList ProjectTrustStore::trustedContainerPaths() const
{
    const QVariant stored = m_defaults.value(m_key);
    // A string list is taken as it is; a variant list is taken only when every element is a text,
    // so one stray value drops the whole list instead of converting it.
    if (stored.typeId() == QMetaType::QStringList)
        return stored.toStringList();
    if (stored.typeId() != QMetaType::QVariantList)
        return {};
    const QVariantList list = stored.toList();
    const bool allTexts = std::all_of(list.cbegin(), list.cend(), [](const QVariant &element) {
        return element.typeId() == QMetaType::QString;
    });
    return allTexts ? stored.toStringList() : QStringList();
}

ModalAlert ProjectTrustStore::trustAlert(const QString &containerPath)
{
    // The alert names the container without its extension, for example "App" for
    // "/p/App.xcodeproj".
    const QStringView name
            = PathText::withoutPathExtension(PathText::lastPathComponent(containerPath));
    ModalAlert alert;
    alert.style = ModalAlert::Style::warning;
    alert.messageText = QStringLiteral("Run code from %1?").arg(name);
    alert.informativeText = QStringLiteral(
            "Building an Xcode project can execute shell scripts, package plugins, and macros "
            "included by that project. Continue only if you trust its contents.");
    alert.buttons = {ModalAlert::Button{QStringLiteral("Build and Run"), QStringLiteral("\r")},
                     ModalAlert::Button{QStringLiteral("Cancel"), QString()}};
    alert.suppressionButtonTitle = QStringLiteral("Trust this project and don\u2019t ask again");
    return alert;
}

QString ProjectTrustStore::trustedPath(const QString &containerPath)
{
    // Relative paths resolve against the current directory before StandardizedPath cleans them.
    const QString absolute = QDir::isAbsolutePath(containerPath)
            ? containerPath
            : QDir::current().absoluteFilePath(containerPath);
    return StandardizedPath::of(absolute);
}
