#pragma once

#include "support/ContrastAudit.h"
#include "support/Gallery.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLayout>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

// Draws widgets into the gallery folder (support/Gallery.h) as "<prefix>-<name>.png" at twice
// their size; without a gallery folder the pictures go to a temporary folder, so the drawing is
// still exercised. A picture that shows nothing but its background does not count as drawn, nor
// does one with a text or a symbol too faint on what is behind it, in the light or the dark
// palette (support/ContrastAudit.h); with a gallery folder the dark one is drawn too, as
// "<prefix>-<name>-dark.png".
namespace QuillstemTest {

class GalleryWriter
{
public:
    explicit GalleryWriter(QString prefix)
        : m_prefix(std::move(prefix))
        , m_folder(galleryFolder().isEmpty() ? m_temporary.path() : galleryFolder())
    {
        QDir().mkpath(m_folder);
    }

    ~GalleryWriter()
    {
        if (!galleryFolder().isEmpty() && !m_saved.isEmpty())
            qInfo().noquote() << "Gallery:" << m_saved.join(QStringLiteral(", ")) << "in"
                              << m_folder;
    }

    // Shows `widget` as a window of the given width and the height its layout wants there, and
    // lets the layouts settle. A height of 0 asks the layout.
    static void showAtSize(QWidget *widget, int width, int height = 0)
    {
        widget->show();
        if (widget->layout())
            widget->layout()->activate();
        if (height == 0) {
            height = widget->hasHeightForWidth() ? widget->heightForWidth(width)
                                                 : widget->sizeHint().height();
        }
        widget->resize(width, height);
        if (widget->layout())
            widget->layout()->activate();
        QApplication::processEvents();
    }

    static QImage render(QWidget *widget, qreal ratio = 2)
    {
        QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(widget->palette().color(QPalette::Window));
        widget->render(&image);
        return image;
    }

    static bool showsSomething(const QImage &image)
    {
        const QColor background = image.pixelColor(0, 0);
        for (int y = 0; y < image.height(); y += 3) {
            for (int x = 0; x < image.width(); x += 3) {
                if (image.pixelColor(x, y) != background)
                    return true;
            }
        }
        return false;
    }

    // Renders the widget as it is now; false when nothing was drawn, the file was not written or
    // some text or symbol is too faint (each is named in a warning).
    bool save(QWidget *widget, const QString &name)
    {
        // Text views lay their documents out while they paint and scroll afterwards: the first
        // drawing settles them.
        render(widget, 1);
        QApplication::processEvents();
        if (!write(render(widget), name))
            return false;
        bool drawn = true;
        const ContrastReport contrast
                = ContrastAudit::measureInBothAppearances(widget, [&](const QString &appearance) {
                      if (appearance == QLatin1String("dark") && !galleryFolder().isEmpty())
                          drawn = write(render(widget), name + QStringLiteral("-dark"));
                  });
        if (!contrast.shortfalls.isEmpty()) {
            qWarning().noquote() << name << "is hard to read:\n" << contrast.description();
            return false;
        }
        return drawn;
    }

private:
    bool write(const QImage &image, const QString &name)
    {
        if (image.isNull() || !showsSomething(image))
            return false;
        const QString file = (m_prefix.isEmpty() ? name : m_prefix + QLatin1Char('-') + name)
                + QStringLiteral(".png");
        if (!image.save(QDir(m_folder).filePath(file)))
            return false;
        m_saved.append(file);
        return true;
    }

    QString m_prefix;
    QTemporaryDir m_temporary;
    QString m_folder;
    QStringList m_saved;
};

} // namespace QuillstemTest
