#pragma once

#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QSet>
#include <QTest>
#include <QWidget>

// Fails the running widget test when a widget is shown as a window of its own and only then
// placed in another widget. On a desktop that window maps for a moment: the window manager
// frames it and may give it the keyboard. A part made without a parent and made visible before
// its layout takes it is the usual way.
namespace QuillstemTest {

class StrayWindows final : public QObject
{
public:
    StrayWindows() { qApp->installEventFilter(this); }
    ~StrayWindows() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show && !widget->parentWidget()) {
            if (!m_shownAlone.contains(widget)) {
                m_shownAlone.insert(widget);
                connect(widget, &QObject::destroyed, this, [this, widget] {
                    m_shownAlone.remove(widget);
                });
            }
        } else if (event->type() == QEvent::ParentChange && !widget->isWindow()
                   && m_shownAlone.remove(widget)) {
            const QByteArray text = "A window of its own was shown for "
                    + QByteArray(widget->metaObject()->className()) + " \""
                    + widget->objectName().toUtf8() + "\" before it was placed in "
                    + QByteArray(widget->parentWidget()->metaObject()->className()) + " \""
                    + widget->parentWidget()->objectName().toUtf8() + "\"";
            QTest::qFail(text.constData(), __FILE__, __LINE__);
        }
        return false;
    }

private:
    QSet<QWidget *> m_shownAlone;
};

} // namespace QuillstemTest
