#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdlib>
#include <memory>
#include <optional>

#include <xcb/xcb.h>

class QWidget;

// The few ways of asking the X server that our desktop side shares: replies freed with them,
// atoms by name, a window's properties, and which window of ours an id is.
template<typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

template<typename Reply>
XcbReply<Reply> xcbReply(Reply *reply)
{
    return XcbReply<Reply>(reply, &std::free);
}

namespace Xcb {

// The source a pager or a task bar names in a request for a window (the freedesktop hints): the
// user's own choice, which window managers carry out without a time of theirs.
inline constexpr quint32 sourceUsersChoice = 2;
// The server's core pointer, the one it gives a client that was given none.
inline constexpr quint16 corePointer = 2;

xcb_atom_t atom(xcb_connection_t *connection, const char *name);
// The input extension's major opcode; none where the server lacks its second version.
std::optional<quint8> inputExtension(xcb_connection_t *connection);
// Up to `length` values of a window's property of that type; none when unset or gone.
XcbReply<xcb_get_property_reply_t> property(xcb_connection_t *connection,
                                            xcb_window_t window,
                                            xcb_atom_t name,
                                            xcb_atom_t type,
                                            quint32 length);
// Whether a window's list of atoms (up to `length` of them) holds that one.
bool lists(xcb_connection_t *connection,
           xcb_window_t window,
           xcb_atom_t name,
           xcb_atom_t atom,
           quint32 length = 64);
// A property of one 32-bit value: a window or a cardinal.
std::optional<quint32> single(xcb_connection_t *connection,
                              xcb_window_t window,
                              xcb_atom_t name,
                              xcb_atom_t type);
// The top-level window of ours (a widget's) with that id; main thread only.
QWidget *ourWidget(xcb_window_t window);

// Why a connection failed (xcb_connection_has_error), in a sentence's words.
QString describeConnectionError(int error);

// The ids a client's connection makes: every window it made has its base, so that a window of ours
// is told apart from another program's by its id alone, one destroyed already included. The one
// way we tell ours, on any thread.
struct OurIds
{
    quint32 base = 0;
    quint32 mask = 0;

    static OurIds of(xcb_connection_t *connection);
    bool made(xcb_window_t window) const { return window != XCB_NONE && (window & ~mask) == base; }
};

} // namespace Xcb
