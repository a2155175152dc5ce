#pragma once

#include <QtGlobal>

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

// A reply of the X server's, freed with it.
template<typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

template<typename Reply>
XcbReply<Reply> xcbReply(Reply *reply)
{
    return XcbReply<Reply>(reply, &std::free);
}

inline xcb_atom_t xcbAtom(xcb_connection_t *connection, const char *name)
{
    const auto reply = xcbReply(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}
