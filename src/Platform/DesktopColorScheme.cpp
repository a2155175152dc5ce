/*
 * Works out the style once from the environment and the settings files when built, then lets the
 * settings portal override it. With a connected bus, the constructor subscribes to the portal's
 * change announcement and sends an asynchronous Read. Both the reply and later announcements go
 * through setPortalScheme. The files' answer is kept in m_fromFiles, so a portal that reports no
 * preference falls back to it. The static parsers read only their arguments (fromFiles also the
 * environment and the disk) and touch no member, so each can be tried alone.
 */
#include "DesktopColorScheme.h"

#include "OwnFiles.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QStandardPaths>

#include <cmath>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// Settings files are small; a larger one, or a pipe in its place, is not read.
constexpr qint64 settingsFileBound = 256 * 1024;
// The portal answers at once or not at all: a desktop without one must not keep a call open.
constexpr int portalTimeoutMilliseconds = 2000;

// The value of `key` in the `[group]` of an INI text, as written.
std::optional<QString> iniValue(const QByteArray &contents,
                                const QString &group,
                                const QString &key)
{
    // Only a header naming `group` exactly turns inGroup on, and the first matching key wins.
    // Example: "[Settings]\nkey = 1" with group Settings and key "key" gives "1". Lines without
    // '=', and lines before any header, are passed over.
    bool inGroup = false;
    for (const QByteArray &rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inGroup || equals < 0)
            continue;
        if (line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}

// The portal wraps the setting's value in a variant of its own, once or twice by version.
QVariant unwrapped(QVariant value)
{
    // Loops, so any depth of wrapping is removed.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

DesktopColorScheme::Scheme readFile(const QString &path,
                                    DesktopColorScheme::Scheme (*parse)(const QByteArray &))
{
    // A file that is absent, unreadable or over the bound gives unknown, so the caller goes on to
    // the next source.
    const auto contents = OwnFiles::read(path, settingsFileBound);
    return contents ? parse(*contents) : DesktopColorScheme::Scheme::unknown;
}

} // namespace

DesktopColorScheme::DesktopColorScheme(std::optional<QDBusConnection> bus,
                                       QString configFolder,
                                       QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_fromFiles(fromFiles(configFolder))
    , m_scheme(m_fromFiles)
{
    // Without a connected bus nothing is subscribed or asked, and the files' answer stays.
    if (!m_bus || !m_bus->isConnected())
        return;
    // The string-based SLOT form delivers the announcement as a whole message, which
    // portalSettingChanged picks apart itself.
    m_bus->connect(portalService,
                   portalPath,
                   settingsInterface,
                   QStringLiteral("SettingChanged"),
                   this,
                   SLOT(portalSettingChanged(QDBusMessage)));
    QDBusMessage read = QDBusMessage::createMethodCall(
            portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    read << appearance << colorSchemeKey;
    // Parented to this object, so it goes with it if no reply ever comes; the lambda frees it once
    // finished.
    auto *watcher
            = new QDBusPendingCallWatcher(m_bus->asyncCall(read, portalTimeoutMilliseconds), this);
    connect(watcher,
            &QDBusPendingCallWatcher::finished,
            this,
            [this](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                // An error or a timeout leaves the reply invalid, and the files' answer stands.
                const QDBusPendingReply<QDBusVariant> reply = *call;
                if (reply.isValid())
                    setPortalScheme(fromPortal(QVariant::fromValue(reply.value())));
            });
}

DesktopColorScheme::~DesktopColorScheme()
{
    if (m_bus && m_bus->isConnected()) {
        // Matches the connect call exactly, so the bus stops delivering to this object.
        m_bus->disconnect(portalService,
                          portalPath,
                          settingsInterface,
                          QStringLiteral("SettingChanged"),
                          this,
                          SLOT(portalSettingChanged(QDBusMessage)));
    }
}

DesktopColorScheme::Scheme DesktopColorScheme::fromPortal(const QVariant &value)
{
    bool isNumber = false;
    // Anything that is not a number after unwrapping counts as no preference, and so do 0 and any
    // value other than 1 or 2.
    const uint preference = unwrapped(value).toUInt(&isNumber);
    if (!isNumber)
        return Scheme::unknown;
    switch (preference) {
    case 1:
        return Scheme::dark;
    case 2:
        return Scheme::light;
    default:
        return Scheme::unknown;
    }
}

DesktopColorScheme::Scheme DesktopColorScheme::fromThemeName(const QString &theme)
{
    // Empty, for an unset GTK_THEME, gives unknown so that fromFiles goes on. Any other name is
    // light unless it ends in a dark suffix, compared in lower case: "Adwaita" is light, while
    // "Adwaita:Dark" and "Yaru-dark" are dark.
    if (theme.isEmpty())
        return Scheme::unknown;
    const QString name = theme.toLower();
    return name.endsWith(QLatin1String(":dark")) || name.endsWith(QLatin1String("-dark"))
            ? Scheme::dark
            : Scheme::light;
}

DesktopColorScheme::Scheme DesktopColorScheme::fromGtkSettings(const QByteArray &contents)
{
    const QString settings = QStringLiteral("Settings");
    const std::optional<QString> prefersDark
            = iniValue(contents, settings, QStringLiteral("gtk-application-prefer-dark-theme"));
    // A prefer-dark of "1" or "true" decides at once; otherwise the theme name decides. A
    // prefer-dark present with no theme name gives light, and neither key gives unknown.
    if (prefersDark
        && (*prefersDark == QLatin1String("1") || *prefersDark == QLatin1String("true")))
        return Scheme::dark;
    const std::optional<QString> theme
            = iniValue(contents, settings, QStringLiteral("gtk-theme-name"));
    if (theme && !theme->isEmpty())
        return fromThemeName(*theme);
    if (prefersDark)
        return Scheme::light;
    return Scheme::unknown;
}

DesktopColorScheme::Scheme DesktopColorScheme::fromKdeGlobals(const QByteArray &contents)
{
    const std::optional<QString> background = iniValue(
            contents, QStringLiteral("Colors:Window"), QStringLiteral("BackgroundNormal"));
    if (!background)
        return Scheme::unknown;
    // Expects "r,g,b" with each part from 0 to 255; any part after the third is ignored.
    const QStringList parts = background->split(QLatin1Char(','));
    if (parts.size() < 3)
        return Scheme::unknown;
    // Relative luminance: each channel is turned from sRGB into linear light and then weighted.
    // Example: 49,54,59 become about 0.031, 0.037 and 0.044, weighted to about 0.036, which is
    // below 0.18 and so dark. White gives 1.0, which is light.
    qreal luminance = 0;
    const qreal weights[] = {0.2126, 0.7152, 0.0722};
    for (int index = 0; index < 3; ++index) {
        bool isNumber = false;
        const int component = parts.at(index).trimmed().toInt(&isNumber);
        if (!isNumber || component < 0 || component > 255)
            return Scheme::unknown;
        const qreal value = component / 255.0;
        luminance += weights[index]
                * (value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4));
    }
    return luminance < 0.18 ? Scheme::dark : Scheme::light;
}

DesktopColorScheme::Scheme DesktopColorScheme::fromFiles(const QString &configFolder)
{
    // GTK_THEME overrides every settings file.
    if (const Scheme theme = fromThemeName(qEnvironmentVariable("GTK_THEME"));
        theme != Scheme::unknown)
        return theme;
    // An empty folder means the user's config location.
    const QDir folder(configFolder.isEmpty() ? QStandardPaths::writableLocation(
                              QStandardPaths::GenericConfigLocation)
                                             : configFolder);
    // GTK 4's file is read before GTK 3's, and kdeglobals only when neither decides.
    for (const char *settings : {"gtk-4.0/settings.ini", "gtk-3.0/settings.ini"}) {
        const Scheme scheme
                = readFile(folder.filePath(QString::fromLatin1(settings)), &fromGtkSettings);
        if (scheme != Scheme::unknown)
            return scheme;
    }
    return readFile(folder.filePath(QStringLiteral("kdeglobals")), &fromKdeGlobals);
}

void DesktopColorScheme::portalSettingChanged(const QDBusMessage &change)
{
    // The announcement as it came off the bus: another portal's differently shaped one is not ours.
    const QList<QVariant> arguments = change.arguments();
    // A change of this setting comes as namespace, key and value.
    if (arguments.size() != 3)
        return;
    if (arguments.at(0).toString() == appearance && arguments.at(1).toString() == colorSchemeKey)
        setPortalScheme(fromPortal(arguments.at(2)));
}

void DesktopColorScheme::setPortalScheme(Scheme scheme)
{
    // A portal without a preference leaves the files to say.
    const Scheme chosen = scheme == Scheme::unknown ? m_fromFiles : scheme;
    if (chosen == m_scheme)
        return;
    m_scheme = chosen;
    Q_EMIT schemeChanged(m_scheme);
}
