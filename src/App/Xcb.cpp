#include "Xcb.h"

#include <QApplication>
#include <QByteArray>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include <xcb/xinput.h>

namespace Xcb {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const auto reply = xcbReply(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::optional<quint8> inputExtension(xcb_connection_t *connection)
{
    const QByteArray name("XInputExtension");
    const auto extension = xcbReply(xcb_query_extension_reply(
            connection,
            xcb_query_extension(connection, quint16(name.size()), name.constData()),
            nullptr));
    if (!extension || !extension->present)
        return std::nullopt;
    const auto version = xcbReply(xcb_input_xi_query_version_reply(
            connection, xcb_input_xi_query_version(connection, 2, 2), nullptr));
    if (!version || version->major_version < 2)
        return std::nullopt;
    return extension->major_opcode;
}

XcbReply<xcb_get_property_reply_t> property(xcb_connection_t *connection,
                                            xcb_window_t window,
                                            xcb_atom_t name,
                                            xcb_atom_t type,
                                            quint32 length)
{
    return xcbReply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, name, type, 0, length), nullptr));
}

bool lists(xcb_connection_t *connection,
           xcb_window_t window,
           xcb_atom_t name,
           xcb_atom_t atom,
           quint32 length)
{
    const auto reply = property(connection, window, name, XCB_ATOM_ATOM, length);
    if (!reply || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(atoms, atoms + count, atom) != atoms + count;
}

std::optional<quint32> single(xcb_connection_t *connection,
                              xcb_window_t window,
                              xcb_atom_t name,
                              xcb_atom_t type)
{
    const auto reply = property(connection, window, name, type, 1);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4)
        return std::nullopt;
    return *static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
}

QWidget *ourWidget(xcb_window_t window)
{
    if (window == XCB_NONE)
        return nullptr;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    const auto found = std::find_if(windows.cbegin(), windows.cend(), [window](QWidget *each) {
        return each->windowHandle() && each->windowHandle()->handle()
                && xcb_window_t(each->windowHandle()->winId()) == window;
    });
    return found == windows.cend() ? nullptr : *found;
}

QString describeConnectionError(int error)
{
    switch (error) {
    case XCB_CONN_ERROR:
        return QStringLiteral("the X server closed the connection");
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
        return QStringLiteral("out of memory");
    case XCB_CONN_CLOSED_PARSE_ERR:
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return QStringLiteral("the display cannot be reached");
    default:
        return QStringLiteral("the connection failed (%1)").arg(error);
    }
}

OurIds OurIds::of(xcb_connection_t *connection)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    return {setup->resource_id_base, setup->resource_id_mask};
}

} // namespace Xcb
