#pragma once

#include "support/XAtoms.h"

#include <cstdint>
#include <cstdlib>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

// A second client of the same X server: the "person at the keyboard", and the other program
// that may hold a key first.
class KeyboardClient
{
public:
    KeyboardClient()
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_symbols(xcb_key_symbols_alloc(m_connection))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_markAtom = QuillstemTest::internAtom(m_connection, markName);
    }
    ~KeyboardClient()
    {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }

    xcb_keycode_t code(xcb_keysym_t symbol) const
    {
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, symbol);
        const xcb_keycode_t first = codes ? codes[0] : 0;
        std::free(codes);
        return first;
    }

    void press(xcb_keysym_t symbol) { fake(XCB_KEY_PRESS, symbol); }
    void release(xcb_keysym_t symbol) { fake(XCB_KEY_RELEASE, symbol); }
    void tap(xcb_keysym_t symbol)
    {
        press(symbol);
        release(symbol);
    }
    // Ctrl+key, as a menu's key equivalent is typed.
    void control(xcb_keysym_t symbol)
    {
        press(XK_Control_L);
        tap(symbol);
        release(XK_Control_L);
        sync();
    }
    // Ctrl+Shift+key, released in the order people usually do: the key first.
    void chord(xcb_keysym_t symbol)
    {
        press(XK_Control_L);
        press(XK_Shift_L);
        tap(symbol);
        release(XK_Shift_L);
        release(XK_Control_L);
        sync();
    }

    // A click of the left button (or another: 2 the middle, 3 the right, 4 and 5 a step of the
    // wheel) at a point of the screen, the pointer moved there first.
    void click(int x, int y, std::uint8_t button = 1)
    {
        pressButton(x, y, button);
        releaseButton(button);
    }
    // The button pressed there, held until released.
    void pressButton(int x, int y, std::uint8_t button = 1)
    {
        xcb_test_fake_input(m_connection,
                            XCB_MOTION_NOTIFY,
                            0,
                            XCB_CURRENT_TIME,
                            m_root,
                            std::int16_t(x),
                            std::int16_t(y),
                            0);
        xcb_test_fake_input(
                m_connection, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    void releaseButton(std::uint8_t button = 1)
    {
        xcb_test_fake_input(
                m_connection, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }

    // Holds Ctrl+Shift+key for this client, as another program with a global shortcut would.
    bool grab(xcb_keysym_t symbol)
    {
        const auto cookie = xcb_grab_key_checked(m_connection,
                                                 1,
                                                 m_root,
                                                 XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT,
                                                 code(symbol),
                                                 XCB_GRAB_MODE_ASYNC,
                                                 XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t *error = xcb_request_check(m_connection, cookie);
        std::free(error);
        return error == nullptr;
    }

    // A change of a property of the root window, which reaches every client that watches the
    // root (Qt does) after every event the keys sent before it made: seen there, they have all
    // been seen.
    void mark()
    {
        const std::uint32_t value = 1;
        xcb_change_property(m_connection,
                            XCB_PROP_MODE_REPLACE,
                            m_root,
                            m_markAtom,
                            XCB_ATOM_CARDINAL,
                            32,
                            1,
                            &value);
        sync();
    }

    // The property mark() changes.
    static constexpr char markName[] = "QUILLSTEM_TEST_KEYS_SENT";

    // Returns once the server has carried out everything sent before.
    void sync()
    {
        std::free(xcb_get_input_focus_reply(
                m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

private:
    void fake(std::uint8_t type, xcb_keysym_t symbol)
    {
        xcb_test_fake_input(m_connection, type, code(symbol), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    xcb_connection_t *m_connection;
    xcb_key_symbols_t *m_symbols;
    xcb_window_t m_root = 0;
    xcb_atom_t m_markAtom = XCB_NONE;
};
