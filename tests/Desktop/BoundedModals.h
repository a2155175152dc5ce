#pragma once

#include "support/TestBounds.h"
#include "support/XAtoms.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace QuillstemTest {

// A question, dialog or menu a row opens runs a loop of its own until the user's act ends it; an
// act that missed (a click beside Cancel, a key that went elsewhere) would hold the row there
// until ctest's limit ends the whole executable, saying nothing. Each one shown is given the
// row's bound instead: still up when it passes, it is ended by the bound, and the row fails
// saying where the keyboard, the pointer and our windows were. Installed once for the
// executable, so no row can forget it.
class BoundedModals : public QObject
{
public:
    // No act of a row takes a person's minute; a row that waits for one has already failed.
    explicit BoundedModals(std::chrono::milliseconds bound = hangBound(std::chrono::seconds(60)))
        : m_bound(bound)
    {
        qApp->installEventFilter(this);
    }
    ~BoundedModals() override { qApp->removeEventFilter(this); }
    BoundedModals(const BoundedModals &) = delete;
    BoundedModals &operator=(const BoundedModals &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow() && (widget->isModal() || widget->windowType() == Qt::Popup))
            arm(widget);
        return false;
    }

private:
    static constexpr auto timerName = "quillstemRowBound";

    // The test function and row that runs, empty between rows.
    static QString currentRow()
    {
        const char *function = QTest::currentTestFunction();
        const char *tag = QTest::currentDataTag();
        return function ? QString::fromUtf8(function) + u':' + QString::fromUtf8(tag ? tag : "")
                        : QString();
    }

    // Restarted on each showing: a question hidden and shown again has the whole bound again.
    // A row the bound has failed learns nothing more from waiting: what it opens after is ended
    // at once, so one missed act costs the run one bound, not one for each question that follows.
    void arm(QWidget *widget)
    {
        auto *timer
                = widget->findChild<QTimer *>(QLatin1String(timerName), Qt::FindDirectChildrenOnly);
        if (!timer) {
            timer = new QTimer(widget);
            timer->setObjectName(QLatin1String(timerName));
            timer->setSingleShot(true);
            QObject::connect(
                    timer, &QTimer::timeout, widget, [this, widget] { endWhatIsUp(widget); });
        }
        const QString row = currentRow();
        timer->start(!row.isEmpty() && row == m_failedRow ? std::chrono::milliseconds(0) : m_bound);
    }

    void endWhatIsUp(QWidget *widget)
    {
        if (!widget->isVisible())
            return;
        const QString row = currentRow();
        if (!row.isEmpty() && row == m_failedRow) {
            endIt(widget);
            return;
        }
        m_failedRow = row;
        const QString where = QStringLiteral("the row's bound passed with %1 still up, which the "
                                             "user's act was to end; the bound ended it. %2")
                                      .arg(describeWidget(widget), whereEverythingIs());
        // Only a row may fail; a window left up after the last one is ended all the same.
        if (QTest::currentTestFunction())
            QTest::qFail(qPrintable(where), __FILE__, __LINE__);
        else
            qWarning("%s", qPrintable(where));
        endIt(widget);
    }

    static void endIt(QWidget *widget)
    {
        if (auto *dialog = qobject_cast<QDialog *>(widget))
            dialog->reject();
        else
            widget->close();
    }

    static QString describeWidget(const QWidget *widget)
    {
        const auto *box = qobject_cast<const QMessageBox *>(widget);
        const QWindow *handle = widget->windowHandle();
        return QStringLiteral("%1 \"%2\"%3 (0x%4 at %5,%6 %7x%8, %9)")
                .arg(QString::fromLatin1(widget->metaObject()->className()),
                     widget->objectName().isEmpty() ? widget->windowTitle() : widget->objectName(),
                     box ? QStringLiteral(" asking \"%1\"").arg(box->text()) : QString())
                .arg(handle && handle->handle() ? handle->winId() : 0, 0, 16)
                .arg(widget->x())
                .arg(widget->y())
                .arg(widget->width())
                .arg(widget->height())
                .arg(QApplication::activeWindow() == widget ? QStringLiteral("active in Qt")
                                                            : QStringLiteral("not active in Qt"));
    }

    // The keyboard as the X server, the window manager and Qt have it, the pointer, and our
    // windows up.
    static QString whereEverythingIs()
    {
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        const auto disconnect = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>(
                connection, &xcb_disconnect);
        QString keyboard = QStringLiteral("no X server");
        QString pointer = keyboard;
        if (!xcb_connection_has_error(connection)) {
            const xcb_window_t root
                    = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
            const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
                    xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr),
                    &std::free);
            const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> active(
                    xcb_get_property_reply(
                            connection,
                            xcb_get_property(connection,
                                             0,
                                             root,
                                             internAtom(connection, "_NET_ACTIVE_WINDOW"),
                                             XCB_ATOM_WINDOW,
                                             0,
                                             1),
                            nullptr),
                    &std::free);
            const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> where(
                    xcb_query_pointer_reply(
                            connection, xcb_query_pointer(connection, root), nullptr),
                    &std::free);
            const bool named = active && xcb_get_property_value_length(active.get()) >= 4;
            const QWindow *qtFocus = QGuiApplication::focusWindow();
            keyboard = QStringLiteral("X focus 0x%1, the window manager's active window %2, Qt's "
                                      "focus window %3")
                               .arg(focus ? focus->focus : 0, 0, 16)
                               .arg(named ? QStringLiteral("0x%1").arg(
                                            *static_cast<const quint32 *>(
                                                    xcb_get_property_value(active.get())),
                                            0,
                                            16)
                                          : QStringLiteral("none"))
                               .arg(qtFocus && qtFocus->handle()
                                            ? QStringLiteral("0x%1").arg(qtFocus->winId(), 0, 16)
                                            : QStringLiteral("none"));
            pointer = where ? QStringLiteral("at %1,%2 over 0x%3")
                                      .arg(where->root_x)
                                      .arg(where->root_y)
                                      .arg(where->child, 0, 16)
                            : QStringLiteral("unknown");
        }
        QStringList ours;
        for (const QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible())
                ours.append(describeWidget(window));
        }
        return QStringLiteral("The keyboard: %1. The pointer: %2. Our windows up: %3.")
                .arg(keyboard,
                     pointer,
                     ours.isEmpty() ? QStringLiteral("none") : ours.join(QStringLiteral("; ")));
    }

    std::chrono::milliseconds m_bound;
    QString m_failedRow;
};

} // namespace QuillstemTest
