#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

// Whether the desktop prefers a dark or a light style, where it says so: what its windows look
// like, not what colour its panel is. The status item's symbol takes its fill from it. In order:
// the freedesktop appearance setting over the settings portal (which also announces changes), the
// GTK_THEME variable, GTK's settings files, KDE's colour scheme; unknown when none of them says.
// Main thread only.
class DesktopColorScheme : public QObject
{
    Q_OBJECT

public:
    enum class Scheme { unknown, dark, light };
    Q_ENUM(Scheme)

    // Reads the settings files at once and asks the portal on `bus` without waiting; its answer,
    // and any later change of the setting, is announced. Files are looked for in `configFolder`
    // ($XDG_CONFIG_HOME when empty). Without a bus only the files count.
    explicit DesktopColorScheme(std::optional<QDBusConnection> bus,
                                QString configFolder = {},
                                QObject *parent = nullptr);
    ~DesktopColorScheme() override;

    [[nodiscard]] Scheme scheme() const { return m_scheme; }

    // "org.freedesktop.appearance" "color-scheme" as the portal answers it (a variant, perhaps
    // inside another): 1 prefers dark, 2 prefers light, 0 has no preference.
    [[nodiscard]] static Scheme fromPortal(const QVariant &value);
    // GTK_THEME, "Adwaita:dark" or a theme name.
    [[nodiscard]] static Scheme fromThemeName(const QString &theme);
    // A GTK settings.ini: gtk-application-prefer-dark-theme, else the theme's name.
    [[nodiscard]] static Scheme fromGtkSettings(const QByteArray &contents);
    // KDE's kdeglobals: the window background of its colour scheme.
    [[nodiscard]] static Scheme fromKdeGlobals(const QByteArray &contents);
    // What the files and the environment say, the portal aside.
    [[nodiscard]] static Scheme fromFiles(const QString &configFolder);

Q_SIGNALS:
    void schemeChanged(DesktopColorScheme::Scheme scheme);

private Q_SLOTS:
    // The portal's announcement of a changed setting, taken whole: subscribed with typed
    // parameters instead, the application's bus connection refused the subscription (no match
    // rule was added), and no change ever arrived.
    void portalSettingChanged(const QDBusMessage &change);

private:
    void setPortalScheme(Scheme scheme);

    std::optional<QDBusConnection> m_bus;
    Scheme m_fromFiles = Scheme::unknown;
    Scheme m_scheme = Scheme::unknown;
};
