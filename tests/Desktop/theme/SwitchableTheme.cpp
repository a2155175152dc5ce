#include "support/DarkPalette.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileSystemWatcher>
#include <QPalette>
#include <QStringList>

#include <memory>

#include <qpa/qplatformtheme.h>
#include <qpa/qplatformthemeplugin.h>
#include <qpa/qwindowsysteminterface.h>

namespace {

// A desktop theme whose colour scheme a settings tool switches while applications run: the tool
// writes "light" or "dark" into the theme's file, and the theme tells every application that uses
// it, through the window system, that its look changed; like the desktop's theme tools it does so
// on every write, the scheme unchanged included, and hands its colours to every kind of widget.
class SwitchableTheme final : public QPlatformTheme
{
public:
    explicit SwitchableTheme(QString file)
        : m_file(std::move(file))
    {
        read();
        // Qt makes the theme before the application can watch files: watched once it runs.
        QMetaObject::invokeMethod(
                QCoreApplication::instance(), [this] { watch(); }, Qt::QueuedConnection);
    }

    // Like the desktop's themes, it leaves alone an application that chose a palette of its own
    // (Qt::AA_SetPalette) and hands its colours only to the others.
    const QPalette *palette(Palette) const override
    {
        if (QCoreApplication::testAttribute(Qt::AA_SetPalette))
            return nullptr;
        return &m_palette;
    }

private:
    void watch()
    {
        m_watcher = std::make_unique<QFileSystemWatcher>(QStringList{m_file});
        QObject::connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, [this] {
            // A file written by replacement is watched anew.
            if (!m_watcher->files().contains(m_file))
                m_watcher->addPath(m_file);
            read();
            QWindowSystemInterface::handleThemeChange<
                    QWindowSystemInterface::AsynchronousDelivery>();
        });
    }

    void read()
    {
        QFile file(m_file);
        const bool dark = file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == "dark";
        m_palette = dark ? QuillstemTest::darkPalette() : lightPalette();
    }

    static QPalette lightPalette()
    {
        QPalette palette(QColor(239, 239, 239), QColor(246, 246, 246));
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        palette.setColor(QPalette::WindowText, Qt::black);
        palette.setColor(QPalette::ButtonText, Qt::black);
        palette.setColor(QPalette::PlaceholderText, QColor(110, 110, 110));
        palette.setColor(QPalette::Highlight, QColor(48, 140, 198));
        palette.setColor(QPalette::HighlightedText, Qt::white);
        return palette;
    }

    QString m_file;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    QPalette m_palette;
};

} // namespace

class SwitchableThemePlugin final : public QPlatformThemePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformThemeFactoryInterface_iid FILE "SwitchableTheme.json")

public:
    QPlatformTheme *create(const QString &key, const QStringList &) override
    {
        const QString file = qEnvironmentVariable("QUILLSTEM_TEST_THEME_FILE");
        if (key != QLatin1String("quillstemswitchable") || file.isEmpty())
            return nullptr;
        return new SwitchableTheme(file);
    }
};

#include "SwitchableTheme.moc"
