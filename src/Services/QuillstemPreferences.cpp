/*
 * Mirrors six user settings from a UserDefaults store into fields and publishes each change
 * through its own signal. The constructor reads every key once and then connects valueChanged to
 * readStoredValue. That way, a write to one of these keys from anywhere in the process comes back
 * through the same path that turns the stored value into a field and emits only on a difference.
 * Setters compare with the field, publish, and only then write to the store. For the bool
 * settings, the store's echo of that write finds the field already equal and emits nothing.
 */
#include "QuillstemPreferences.h"

#include "Platform/SoftAssert.h"
#include "Platform/UserDefaults.h"

const QString QuillstemPreferences::allowsCommandLineControlKey
        = QStringLiteral("settings.allowsCommandLineControl");
const QString QuillstemPreferences::runProgressPresentationKey
        = QStringLiteral("settings.runProgressPresentation");
const QString QuillstemPreferences::showsBuildWarningsInRunProgressKey
        = QStringLiteral("settings.runProgressShowsBuildWarnings");
// The key texts are what the store holds. A value saved under a renamed key is no longer read, and
// the setting falls back to its default.
const QString QuillstemPreferences::failureNotificationsEnabledKey
        = QStringLiteral("settings.failureNotificationsEnabled");
const QString QuillstemPreferences::showsDockIconKey = QStringLiteral("settings.showsDockIcon");
const QString QuillstemPreferences::hasCompletedOnboardingKey
        = QStringLiteral("onboarding.hasCompleted");

namespace {

// Anything but the three exact case names, a value that is no text and an absent key all read
// as "always".
RunProgressPresentation readPresentation(const UserDefaults &defaults, const QString &key)
{
    const QVariant stored = defaults.value(key);
    if (stored.typeId() != QMetaType::QString)
        return RunProgressPresentation::always;
    return parseRunProgressPresentation(stored.toString())
            .value_or(RunProgressPresentation::always);
}

} // namespace

QuillstemPreferences::QuillstemPreferences(UserDefaults *defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    // With no store, every field keeps its member default and no connection is made.
    // readStoredValue dereferences m_defaults, so it must not run in that case.
    if (!QS_CHECK(m_defaults))
        return;
    // Any stored value that differs from its member default is published here. Nothing outside can
    // have connected before the constructor returns, so those signals reach no receiver.
    for (const QString *key : {&allowsCommandLineControlKey,
                               &runProgressPresentationKey,
                               &showsBuildWarningsInRunProgressKey,
                               &failureNotificationsEnabledKey,
                               &showsDockIconKey,
                               &hasCompletedOnboardingKey}) {
        readStoredValue(*key);
    }
    // Connected only after the initial reads. Keys this class does not own fall through every
    // branch of readStoredValue untouched.
    connect(m_defaults, &UserDefaults::valueChanged, this, &QuillstemPreferences::readStoredValue);
}

void QuillstemPreferences::readStoredValue(const QString &key)
{
    // Reached only when m_defaults was set at construction, because that is the only case in which
    // the constructor calls this and makes the connection.
    const UserDefaults &defaults = *m_defaults;
    if (key == allowsCommandLineControlKey) {
        // The fallback given to boolValue must match the member initializer in the header (true
        // here, false for the dock icon and onboarding). Otherwise an absent key would flip the
        // field and emit at construction.
        publishBool(m_allowsCommandLineControl,
                    defaults.boolValue(key, true),
                    &QuillstemPreferences::allowsCommandLineControlChanged);
    } else if (key == runProgressPresentationKey) {
        const RunProgressPresentation presentation = readPresentation(defaults, key);
        // Comparing first keeps a reread of an unchanged value, such as the store's echo of a
        // write, from emitting.
        if (presentation != m_runProgressPresentation) {
            m_runProgressPresentation = presentation;
            Q_EMIT runProgressPresentationChanged(presentation);
        }
    } else if (key == showsBuildWarningsInRunProgressKey) {
        publishBool(m_showsBuildWarningsInRunProgress,
                    defaults.boolValue(key, true),
                    &QuillstemPreferences::showsBuildWarningsInRunProgressChanged);
    } else if (key == failureNotificationsEnabledKey) {
        publishBool(m_failureNotificationsEnabled,
                    defaults.boolValue(key, true),
                    &QuillstemPreferences::failureNotificationsEnabledChanged);
    } else if (key == showsDockIconKey) {
        publishBool(m_showsDockIcon,
                    defaults.boolValue(key, false),
                    &QuillstemPreferences::showsDockIconChanged);
    } else if (key == hasCompletedOnboardingKey) {
        publishBool(m_hasCompletedOnboarding,
                    defaults.boolValue(key, false),
                    &QuillstemPreferences::hasCompletedOnboardingChanged);
    }
}

// The signal arrives as a member-function pointer and is invoked on this. For example, with field
// false and value true, field becomes true and the signal fires with true; with equal values
// nothing happens.
void QuillstemPreferences::publishBool(bool &field,
                                       bool value,
                                       void (QuillstemPreferences::*signal)(bool))
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*signal)(value);
}

// Checks equality itself, so an unchanged value is neither published nor written. Receivers get
// the new value before the store does. When the store is gone, the value lives only in memory
// until the next launch.
void QuillstemPreferences::setBool(bool &field,
                                   bool value,
                                   void (QuillstemPreferences::*signal)(bool),
                                   const QString &key)
{
    if (field == value)
        return;
    publishBool(field, value, signal);
    if (m_defaults)
        m_defaults->setValue(key, value);
}

void QuillstemPreferences::setAllowsCommandLineControl(bool allows)
{
    setBool(m_allowsCommandLineControl,
            allows,
            &QuillstemPreferences::allowsCommandLineControlChanged,
            allowsCommandLineControlKey);
}

// Same order as setBool. The store receives the wire text that readPresentation parses back, and
// any text it cannot parse reads as always.
void QuillstemPreferences::setRunProgressPresentation(RunProgressPresentation presentation)
{
    if (presentation == m_runProgressPresentation)
        return;
    m_runProgressPresentation = presentation;
    Q_EMIT runProgressPresentationChanged(presentation);
    if (m_defaults)
        m_defaults->setValue(runProgressPresentationKey, toWireText(presentation));
}

void QuillstemPreferences::setShowsBuildWarningsInRunProgress(bool shows)
{
    setBool(m_showsBuildWarningsInRunProgress,
            shows,
            &QuillstemPreferences::showsBuildWarningsInRunProgressChanged,
            showsBuildWarningsInRunProgressKey);
}

void QuillstemPreferences::setFailureNotificationsEnabled(bool enabled)
{
    setBool(m_failureNotificationsEnabled,
            enabled,
            &QuillstemPreferences::failureNotificationsEnabledChanged,
            failureNotificationsEnabledKey);
}

void QuillstemPreferences::setShowsDockIcon(bool shows)
{
    setBool(m_showsDockIcon, shows, &QuillstemPreferences::showsDockIconChanged, showsDockIconKey);
}

// Writes true only once the field is false. Later calls find it equal and touch neither the signal
// nor the store.
void QuillstemPreferences::markOnboardingCompleted()
{
    setBool(m_hasCompletedOnboarding,
            true,
            &QuillstemPreferences::hasCompletedOnboardingChanged,
            hasCompletedOnboardingKey);
}
