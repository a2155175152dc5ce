#include "X11PressReader.h"

#include "App/Xcb.h"
#include "WidgetKit/KeyboardRouter.h"

#include <QByteArray>
#include <QDebug>
#include <QMetaObject>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xinput.h>

// The reading thread's side: its own connection, the stack of top-level windows as the server
// tells it, and nothing of Qt's but the queued calls that tell the main thread.
class X11PressReader::Reading
{
public:
    // What the reading needs of the application's own connection, read on the main thread.
    struct Ours
    {
        // The pointer Qt's clicks come from.
        quint16 usersPointer = Xcb::corePointer;
        // The windows the application's connection makes.
        Xcb::OurIds ids;
        ServerClock *clock = nullptr;
    };

    Reading(X11PressReader *facade, Ours ours)
        : m_facade(facade)
        , m_ours(ours)
        , m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    { }

    ~Reading()
    {
        if (m_thread.joinable()) {
            m_stop = true;
            wake();
            m_thread.join();
        }
        close();
        if (m_wake >= 0)
            ::close(m_wake);
    }

    Reading(const Reading &) = delete;
    Reading &operator=(const Reading &) = delete;

    // On the main thread, before the thread runs: false where the server lacks what we need.
    bool open()
    {
        if (m_wake < 0)
            return false;
        m_connection = xcb_connect(nullptr, nullptr);
        if (!m_connection || xcb_connection_has_error(m_connection)) {
            close();
            return false;
        }
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const std::optional<quint8> extension = Xcb::inputExtension(m_connection);
        if (!extension) {
            close();
            return false;
        }
        m_inputExtension = *extension;
        nameTheConnection();
        // The pointer whose way the server keeps for this connection is the one Qt follows.
        xcb_input_xi_set_client_pointer(m_connection, XCB_NONE, m_ours.usersPointer);
        // Every press and release of every pointer, as raw events: the server makes them of the
        // devices' own input only, never of another client's event. The releases tell which
        // entries of the pointer's way are button events. Not the pointer's moves: where it was
        // at a press, the server's record of its way tells.
        struct
        {
            xcb_input_event_mask_t head;
            quint32 mask;
        } raw{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
              XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS
                      | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE};
        xcb_input_xi_select_events(m_connection, m_root, 1, &raw.head);
        // The top-level windows as they come, go and restack, the requests sent to the window
        // manager, which reach whoever listens on the root for its children, and the workspace.
        const quint32 rootMask
                = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &rootMask);
        m_activeWindow = Xcb::atom(m_connection, "_NET_ACTIVE_WINDOW");
        m_currentDesktop = Xcb::atom(m_connection, "_NET_CURRENT_DESKTOP");
        m_landing.emplace(m_connection, m_root, m_ours.ids);
        readButtonMap();
        readStack();
        tellWorkspace();
        xcb_flush(m_connection);
        if (xcb_connection_has_error(m_connection)) {
            close();
            return false;
        }
        return true;
    }

    void run()
    {
        m_thread = std::thread([this] { loop(); });
    }

    void askReadUpTo(quint64 mark)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_marks.append(mark);
        }
        wake();
    }

    // What the main thread takes of what was told, in its order.
    QList<std::function<void()>> takeTold()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_told, {});
    }

    // On the main thread: returns once the mark is answered (its word queued to tell), or the
    // bound passed.
    bool waitForMark(quint64 mark, std::chrono::milliseconds bound)
    {
        std::unique_lock lock(m_mutex);
        return m_answered.wait_for(lock, bound, [&] { return m_answeredUpTo >= mark; });
    }

private:
    // Told on the main thread in the order said here: at its loop's next turn, or sooner where
    // it asks (readUpToNow).
    void tell(std::function<void()> told)
    {
        bool first = false;
        {
            const std::lock_guard lock(m_mutex);
            first = m_told.isEmpty();
            m_told.append(std::move(told));
        }
        if (first) {
            QMetaObject::invokeMethod(
                    m_facade, [facade = m_facade] { facade->drainTold(); }, Qt::QueuedConnection);
        }
    }

    void wake()
    {
        const quint64 one = 1;
        [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
    }

    void close()
    {
        m_landing.reset();
        for (const Pending &pending : std::exchange(m_pending, {}))
            std::free(pending.event);
        if (m_connection)
            xcb_disconnect(m_connection);
        m_connection = nullptr;
    }

    void loop()
    {
        QString lost;
        while (!m_stop) {
            if (!m_connection) {
                // Told at once while there is nothing to read.
                answerMarks();
                waitForWake(std::chrono::seconds(1));
                if (m_stop || !open())
                    continue;
                tell([facade = m_facade] { facade->toldReadAgain(); });
            }
            readAll();
            if (const int error = xcb_connection_has_error(m_connection)) {
                const QString why = Xcb::describeConnectionError(error);
                tell([facade = m_facade, why] { facade->toldLost(why); });
                close();
                continue;
            }
            pollfd ready[2]
                    = {{xcb_get_file_descriptor(m_connection), POLLIN, 0}, {m_wake, POLLIN, 0}};
            ::poll(ready, 2, -1);
            if (ready[1].revents & POLLIN)
                drainWake();
            answerMarks();
        }
    }

    void waitForWake(std::chrono::milliseconds timeout)
    {
        pollfd ready{m_wake, POLLIN, 0};
        if (::poll(&ready, 1, int(timeout.count())) > 0)
            drainWake();
    }

    void drainWake()
    {
        quint64 count = 0;
        [[maybe_unused]] const auto read = ::read(m_wake, &count, sizeof count);
    }

    // Each mark asked for is told once every event the server sent before it is read.
    void answerMarks()
    {
        QList<quint64> marks;
        {
            const std::lock_guard lock(m_mutex);
            marks = std::exchange(m_marks, {});
        }
        for (const quint64 mark : std::as_const(marks)) {
            if (m_connection && !xcb_connection_has_error(m_connection)) {
                // A round trip: what the server sent before its answer is queued once it comes.
                xcbReply(xcb_get_input_focus_reply(
                        m_connection, xcb_get_input_focus(m_connection), nullptr));
                takeQueued();
                handlePending();
            }
            tell([facade = m_facade, mark] { facade->toldReadUpTo(mark); });
            {
                const std::lock_guard lock(m_mutex);
                m_answeredUpTo = std::max(m_answeredUpTo, mark);
            }
            m_answered.notify_all();
        }
    }

    void readAll()
    {
        handlePending();
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            handle(event);
            std::free(event);
            handlePending();
        }
    }

    // What the server sent before a reply just read lies queued: taken in, so that the button
    // events among it are known before a press is placed, and handled after, in their order.
    void takeQueued()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_queued_event(m_connection))
            m_pending.append({event, noteButtonEvent(event)});
    }

    void handlePending()
    {
        while (!m_pending.isEmpty()) {
            const Pending pending = m_pending.takeFirst();
            handle(pending.event, pending.ordinal);
            std::free(pending.event);
        }
    }

    // A press or release of the user's pointer, whose time marks a button entry in its way: noted
    // once, in the server's order; how many button events of that millisecond came before it,
    // none where it is no such event.
    std::optional<int> noteButtonEvent(const xcb_generic_event_t *event)
    {
        if (!isInput(event, XCB_INPUT_RAW_BUTTON_PRESS)
            && !isInput(event, XCB_INPUT_RAW_BUTTON_RELEASE))
            return std::nullopt;
        const auto *raw = reinterpret_cast<const xcb_input_raw_button_press_event_t *>(event);
        if (raw->deviceid != m_ours.usersPointer)
            return std::nullopt;
        const int ordinal = int(m_buttonTimes.count(raw->time));
        m_buttonTimes.append(raw->time);
        // Only those around the press being placed matter.
        constexpr qsizetype kept = 64;
        while (m_buttonTimes.size() > kept)
            m_buttonTimes.removeFirst();
        return ordinal;
    }

    bool isInput(const xcb_generic_event_t *event, quint16 type) const
    {
        if ((event->response_type & ~0x80) != XCB_GE_GENERIC)
            return false;
        const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
        return generic->extension == m_inputExtension && generic->event_type == type;
    }

    // `ordinal`: what noteButtonEvent() said of it when it was taken in ahead of its turn.
    void handle(const xcb_generic_event_t *event, std::optional<int> ordinal = std::nullopt)
    {
        const bool press = isInput(event, XCB_INPUT_RAW_BUTTON_PRESS);
        if (press || isInput(event, XCB_INPUT_RAW_BUTTON_RELEASE)) {
            if (!ordinal)
                ordinal = noteButtonEvent(event);
            const auto *raw = reinterpret_cast<const xcb_input_raw_button_press_event_t *>(event);
            if (press)
                readPress(raw, ordinal.value_or(0));
            else
                heard(raw->time);
            return;
        }
        const quint8 type = event->response_type & ~0x80;
        // What a top-level window holds changes only as windows come, go, move into another or
        // show: until then, a press on it is found as the last one was.
        if (type == XCB_CREATE_NOTIFY || type == XCB_DESTROY_NOTIFY || type == XCB_MAP_NOTIFY
            || type == XCB_UNMAP_NOTIFY || type == XCB_REPARENT_NOTIFY)
            m_landing->windowsChanged();
        switch (type) {
        case XCB_CREATE_NOTIFY: {
            const auto *created = reinterpret_cast<const xcb_create_notify_event_t *>(event);
            if (created->parent == m_root) {
                const int border = created->border_width * 2;
                m_stack.created(created->window,
                                QRect(created->x,
                                      created->y,
                                      created->width + border,
                                      created->height + border));
            }
            return;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto *destroyed = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
            if (destroyed->event == m_root)
                m_stack.destroyed(destroyed->window);
            return;
        }
        case XCB_MAP_NOTIFY: {
            const auto *mapped = reinterpret_cast<const xcb_map_notify_event_t *>(event);
            if (mapped->event == m_root)
                m_stack.mapped(mapped->window, true);
            return;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto *unmapped = reinterpret_cast<const xcb_unmap_notify_event_t *>(event);
            if (unmapped->event == m_root)
                m_stack.mapped(unmapped->window, false);
            return;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto *configured = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
            if (configured->event == m_root) {
                const int border = configured->border_width * 2;
                m_stack.configured(configured->window,
                                   QRect(configured->x,
                                         configured->y,
                                         configured->width + border,
                                         configured->height + border),
                                   configured->above_sibling);
            }
            return;
        }
        case XCB_REPARENT_NOTIFY: {
            const auto *reparented = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
            if (reparented->event != m_root)
                return;
            if (reparented->parent != m_root) {
                m_stack.destroyed(reparented->window);
                return;
            }
            const auto attributes = xcbReply(xcb_get_window_attributes_reply(
                    m_connection,
                    xcb_get_window_attributes(m_connection, reparented->window),
                    nullptr));
            m_stack.created(reparented->window, m_landing->rootGeometry(reparented->window));
            m_stack.mapped(reparented->window,
                           attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED);
            return;
        }
        case XCB_CIRCULATE_NOTIFY: {
            const auto *circulated = reinterpret_cast<const xcb_circulate_notify_event_t *>(event);
            if (circulated->event == m_root)
                m_stack.circulated(circulated->window, circulated->place == XCB_PLACE_ON_TOP);
            return;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
            if (message->type != m_activeWindow || message->format != 32
                || message->data.data32[0] != Xcb::sourceUsersChoice)
                return;
            tell([facade = m_facade,
                  window = xcb_window_t(message->window),
                  time = message->data.data32[1]] { facade->toldActivation(window, time); });
            return;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            if (property->window == m_root && property->atom == m_currentDesktop)
                tellWorkspace();
            return;
        }
        case XCB_MAPPING_NOTIFY:
            if (reinterpret_cast<const xcb_mapping_notify_event_t *>(event)->request
                == XCB_MAPPING_POINTER)
                readButtonMap();
            return;
        default:
            return;
        }
    }

    void tellWorkspace()
    {
        const std::optional<quint32> workspace
                = Xcb::single(m_connection, m_root, m_currentDesktop, XCB_ATOM_CARDINAL);
        tell([facade = m_facade, workspace] { facade->facts().workspaceIs(workspace); });
    }

    void heard(DesktopFacts::Time time)
    {
        if (m_ours.clock)
            m_ours.clock->heard(time, DesktopFacts::Clock::now());
    }

    void readPress(const xcb_input_raw_button_press_event_t *raw, int ordinal)
    {
        Press press;
        press.time = raw->time;
        heard(press.time);
        press.madeAt = DesktopFacts::Clock::now();
        if (m_ours.clock)
            press.madeAt = m_ours.clock->when(press.time).value_or(press.madeAt);
        const quint32 physical = raw->detail;
        press.button = physical >= 1 && physical <= quint32(m_buttonMap.size())
                ? m_buttonMap.at(int(physical) - 1)
                : int(physical);
        press.usersPointer = raw->deviceid == m_ours.usersPointer;
        // Stacked as the server had them as it sent the press: what it told after comes later.
        press.stacked = m_stack.windows();
        if (press.usersPointer) {
            const PressLanding::Record record = m_landing->recordNow();
            // The button events the server sent before its answer are known now.
            takeQueued();
            press.at = PressLanding::place(
                    press.time, record.way, m_buttonTimes, record.pointer, ordinal);
        }
        if (press.at) {
            TopLevelStack then;
            then.reset(press.stacked);
            if (const std::optional<TopLevelStack::Id> topLevel = then.at(*press.at))
                press.found = m_landing->find(xcb_window_t(*topLevel), *press.at);
        }
        tell([facade = m_facade, press = std::move(press)] { facade->told(press); });
    }

    void readButtonMap()
    {
        const auto mapping = xcbReply(xcb_get_pointer_mapping_reply(
                m_connection, xcb_get_pointer_mapping(m_connection), nullptr));
        m_buttonMap.clear();
        if (!mapping)
            return;
        const quint8 *map = xcb_get_pointer_mapping_map(mapping.get());
        for (int index = 0; index < xcb_get_pointer_mapping_map_length(mapping.get()); ++index)
            m_buttonMap.append(map[index]);
    }

    // A window of the connection's own, never shown, by which the desktop's tools (xwininfo,
    // xkill) tell which client reads the presses and can end it: it holds no other resource.
    void nameTheConnection()
    {
        const xcb_window_t named = xcb_generate_id(m_connection);
        xcb_create_window(m_connection,
                          0,
                          named,
                          m_root,
                          -1,
                          -1,
                          1,
                          1,
                          0,
                          XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT,
                          0,
                          nullptr);
        const QByteArray name = QByteArrayLiteral("_QUILLSTEM_PRESS_READER");
        xcb_change_property(m_connection,
                            XCB_PROP_MODE_REPLACE,
                            named,
                            XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING,
                            8,
                            quint32(name.size()),
                            name.constData());
        xcb_change_property(m_connection,
                            XCB_PROP_MODE_REPLACE,
                            named,
                            Xcb::atom(m_connection, "_NET_WM_NAME"),
                            Xcb::atom(m_connection, "UTF8_STRING"),
                            8,
                            quint32(name.size()),
                            name.constData());
    }

    void readStack()
    {
        const auto tree = xcbReply(
                xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
        if (!tree)
            return;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        QList<xcb_get_geometry_cookie_t> geometries;
        QList<xcb_get_window_attributes_cookie_t> attributes;
        for (int index = 0; index < count; ++index) {
            geometries.append(xcb_get_geometry(m_connection, children[index]));
            attributes.append(xcb_get_window_attributes(m_connection, children[index]));
        }
        QList<TopLevelStack::TopLevel> stacked;
        for (int index = 0; index < count; ++index) {
            const auto geometry
                    = xcbReply(xcb_get_geometry_reply(m_connection, geometries.at(index), nullptr));
            const auto attribute = xcbReply(
                    xcb_get_window_attributes_reply(m_connection, attributes.at(index), nullptr));
            if (!geometry || !attribute)
                continue;
            const int border = geometry->border_width * 2;
            stacked.append({children[index],
                            QRect(geometry->x,
                                  geometry->y,
                                  geometry->width + border,
                                  geometry->height + border),
                            attribute->map_state != XCB_MAP_STATE_UNMAPPED});
        }
        m_stack.reset(stacked);
    }

    X11PressReader *m_facade;
    const Ours m_ours;
    int m_wake = -1;
    std::atomic_bool m_stop = false;
    std::mutex m_mutex;
    QList<quint64> m_marks;
    std::thread m_thread;

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    quint8 m_inputExtension = 0;
    xcb_atom_t m_activeWindow = XCB_ATOM_NONE;
    xcb_atom_t m_currentDesktop = XCB_ATOM_NONE;
    QList<quint8> m_buttonMap;
    TopLevelStack m_stack;
    std::optional<PressLanding> m_landing;
    // Events taken from the connection's queue ahead of their turn.
    struct Pending
    {
        xcb_generic_event_t *event = nullptr;
        std::optional<int> ordinal;
    };
    QList<Pending> m_pending;
    // The times of the user's pointer's newest button events, in the server's order.
    QList<DesktopFacts::Time> m_buttonTimes;
    QList<std::function<void()>> m_told;
    std::condition_variable m_answered;
    quint64 m_answeredUpTo = 0;
};

X11PressReader *X11PressReader::start(xcb_connection_t *qtConnection, QObject *parent)
{
    Reading::Ours ours;
    // The pointer Qt's clicks come from: the one the server assigned the application's own
    // connection, or, where none was, the one it picks for a client without: the server's core
    // pointer.
    const auto pointer = xcbReply(xcb_input_xi_get_client_pointer_reply(
            qtConnection, xcb_input_xi_get_client_pointer(qtConnection, XCB_NONE), nullptr));
    if (pointer && pointer->set)
        ours.usersPointer = pointer->deviceid;
    ours.ids = Xcb::OurIds::of(qtConnection);
    ours.clock = &KeyboardRouter::instance()->serverClock();
    auto *reader = new X11PressReader(parent);
    reader->m_reading = std::make_unique<Reading>(reader, ours);
    if (!reader->m_reading->open()) {
        delete reader;
        return nullptr;
    }
    reader->m_reading->run();
    return reader;
}

X11PressReader::X11PressReader(QObject *parent)
    : QObject(parent)
    , m_facts([this](DesktopFacts::Id topLevel, QPoint point) { return landing(topLevel, point); })
{ }

X11PressReader::~X11PressReader()
{
    // The thread ends before anything it tells of could be.
    m_reading.reset();
}

void X11PressReader::afterPressesRead(std::function<void()> read)
{
    if (m_lost) {
        read();
        return;
    }
    const quint64 mark = ++m_marks;
    m_waiting.insert(mark, std::move(read));
    m_reading->askReadUpTo(mark);
}

void X11PressReader::readUpToNow(std::chrono::milliseconds bound)
{
    if (!m_lost) {
        const quint64 mark = ++m_marks;
        m_reading->askReadUpTo(mark);
        m_reading->waitForMark(mark, bound);
    }
    drainTold();
}

void X11PressReader::drainTold()
{
    // What is told may ask for presses read again (a key judged as a press is told): what came
    // meanwhile is told in its turn by the drain already running.
    if (m_draining)
        return;
    m_draining = true;
    for (QList<std::function<void()>> told = m_reading->takeTold(); !told.isEmpty();
         told = m_reading->takeTold()) {
        for (const std::function<void()> &each : std::as_const(told))
            each();
    }
    m_draining = false;
}

void X11PressReader::told(const Press &press)
{
    m_found = press.found;
    m_facts.stack().reset(press.stacked);
    m_facts.pressed(press.time, press.button, press.usersPointer, press.madeAt);
    m_facts.pressRead(press.at);
}

void X11PressReader::toldActivation(xcb_window_t window, DesktopFacts::Time time)
{
    if (const auto ours = m_ourRequests.find(window); ours != m_ourRequests.end()) {
        if (--ours.value() == 0)
            m_ourRequests.erase(ours);
        return;
    }
    QWidget *routed = Xcb::ourWidget(window);
    m_facts.activationAsked(KeyboardRouter::routes(routed) ? routed : nullptr, time);
}

void X11PressReader::toldReadUpTo(quint64 mark)
{
    if (const std::function<void()> read = m_waiting.take(mark))
        read();
}

void X11PressReader::toldLost(const QString &why)
{
    if (m_lost)
        return;
    m_lost = true;
    qWarning().noquote() << QStringLiteral(
                                    "Presses on the desktop can no longer be read (%1): a click on "
                                    "a window's title bar or task bar entry leaves its keys held "
                                    "until a click inside it. Connecting again.")
                                    .arg(why);
    // Nothing waits for presses that cannot come.
    for (const std::function<void()> &read : std::exchange(m_waiting, {}))
        read();
}

void X11PressReader::toldReadAgain()
{
    m_lost = false;
    qInfo().noquote() << QStringLiteral("Presses on the desktop are read again.");
}

DesktopFacts::Landing X11PressReader::landing(DesktopFacts::Id topLevel, QPoint) const
{
    using Kind = DesktopFacts::Landing::Kind;
    if (topLevel != m_found.topLevel)
        return {};
    if (m_found.kind != Kind::client && m_found.kind != Kind::frame)
        return {m_found.kind, nullptr};
    QWidget *window = Xcb::ourWidget(m_found.window);
    // Anything else of ours there (a menu on its own) is Qt's to hear of.
    if (!window || !window->isVisible() || !KeyboardRouter::routes(window))
        return {Kind::ours, nullptr};
    return {m_found.kind, window};
}
