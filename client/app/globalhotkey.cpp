/*
 * Turns key combinations into passive X11 grabs and reports a press of one by the id it was
 * registered under. Register translates the key and modifiers, asks the server for the grabs and
 * records them; the native event filter later looks up incoming key presses in that record.
 * Everything depends on the connection the constructor finds: without it registration returns
 * false and no filter is installed.
 */
#include "client/app/globalhotkey.h"

#include <QGuiApplication>

#ifdef OXU_HAVE_XCB
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#endif

#include <cstdlib>

namespace {
// The X keysyms of the function keys follow one another, so F1 plus an offset reaches the others.
constexpr uint32_t kKeysymF1 = 0xffbe;
constexpr uint32_t kKeysymSpace = 0x20;
constexpr int kVirtualKeyF1 = 0x70;
constexpr int kVirtualKeyF24 = 0x87;
// X modifier bits.
constexpr uint16_t kShift = 1 << 0;
constexpr uint16_t kLock = 1 << 1;
constexpr uint16_t kControl = 1 << 2;
constexpr uint16_t kMod1 = 1 << 3; // Alt
constexpr uint16_t kMod2 = 1 << 4; // Num Lock
constexpr uint16_t kMod4 = 1 << 6; // Super
// X compares a grab's modifiers exactly, so a grab without the lock bits would not fire while Caps
// Lock or Num Lock is on. Each combination is therefore grabbed with all four lock states.
constexpr uint16_t kLockVariants[] = {0, kLock, kMod2, uint16_t(kLock | kMod2)};
} // namespace

GlobalHotkey::GlobalHotkey(QObject* parent)
    : QObject(parent)
{
#ifdef OXU_HAVE_XCB
    // Leaving early keeps m_connection null, which is what Register and Ungrab test.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    auto* connection = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem)
        return;
    m_connection = connection;
    m_root = screens.data->root;
    m_keySymbols = xcb_key_symbols_alloc(connection);
    qGuiApp->installNativeEventFilter(this);
#endif
}

// The grabs are released while the connection and root window are still at hand; the flush sends
// whatever is still queued.
GlobalHotkey::~GlobalHotkey()
{
    for (const Grab& grab : std::as_const(m_grabs))
        Ungrab(grab);
#ifdef OXU_HAVE_XCB
    if (m_keySymbols)
        xcb_key_symbols_free(static_cast<xcb_key_symbols_t*>(m_keySymbols));
    if (m_connection) {
        xcb_flush(static_cast<xcb_connection_t*>(m_connection));
        if (qGuiApp)
            qGuiApp->removeNativeEventFilter(this);
    }
#endif
}

// The numeric ranges are tried in turn, so letters must be upper case: a lower-case 'p' is 0x70
// and would be read as F1. As a virtual-key code 0x72 gives 0xffbe + 2 = 0xffc0, which is F3.
uint32_t GlobalHotkey::KeysymOf(int key)
{
    if ((key >= 'A' && key <= 'Z'))
        return uint32_t(key - 'A' + 'a');
    if (key >= '0' && key <= '9')
        return uint32_t(key);
    if (key == ' ' || key == Qt::Key_Space)
        return kKeysymSpace;
    if (key >= kVirtualKeyF1 && key <= kVirtualKeyF24)
        return kKeysymF1 + uint32_t(key - kVirtualKeyF1);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return kKeysymF1 + uint32_t(key - Qt::Key_F1);
    return 0;
}

// Stored bits and X bits are ordered differently: 3, Alt and Ctrl, becomes 8 | 4 = 12.
uint16_t GlobalHotkey::ModifierMaskOf(int modifiers)
{
    uint16_t mask = 0;
    if (modifiers & 1)
        mask |= kMod1;
    if (modifiers & 2)
        mask |= kControl;
    if (modifiers & 4)
        mask |= kShift;
    if (modifiers & 8)
        mask |= kMod4;
    return mask;
}

// The old grab of the id goes first, so a failed call leaves the id unregistered rather than on
// its former key.
bool GlobalHotkey::Register(int id, int modifiers, int key)
{
    Unregister(id);
    const uint32_t keysym = KeysymOf(key);
    if (!m_connection || keysym == 0)
        return false;
#ifdef OXU_HAVE_XCB
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(static_cast<xcb_key_symbols_t*>(m_keySymbols), keysym);
    if (!codes)
        return false;
    Grab grab;
    // A keysym may sit on several keycodes; the first is used. The array comes from malloc and has
    // to be freed here.
    grab.keycode = codes[0];
    grab.mask = ModifierMaskOf(modifiers);
    std::free(codes);
    if (grab.keycode == XCB_NO_SYMBOL)
        return false;
    bool refused = false;
    for (uint16_t variant : kLockVariants) {
        xcb_void_cookie_t cookie = xcb_grab_key_checked(connection, 1, m_root, uint16_t(grab.mask | variant),
                                                        grab.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // The checked request waits for the server's answer, so a combination held by another
        // client is noticed at once.
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    // One refused variant fails the whole registration, and the variants already granted are given
    // back.
    if (refused) {
        Ungrab(grab);
        return false;
    }
    m_grabs.insert(id, grab);
    return true;
#else
    Q_UNUSED(id);
    Q_UNUSED(modifiers);
    return false;
#endif
}

void GlobalHotkey::Unregister(int id)
{
    const auto it = m_grabs.constFind(id);
    if (it == m_grabs.constEnd())
        return;
    // Copied because removing the entry ends the iterator's validity.
    const Grab grab = *it;
    m_grabs.remove(id);
    for (const Grab& other : std::as_const(m_grabs)) {
        if (other.keycode == grab.keycode && other.mask == grab.mask)
            return; // another id still uses the same grab
    }
    Ungrab(grab);
}

void GlobalHotkey::Ungrab(const Grab& grab)
{
#ifdef OXU_HAVE_XCB
    if (!m_connection)
        return;
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    for (uint16_t variant : kLockVariants)
        xcb_ungrab_key(connection, grab.keycode, m_root, uint16_t(grab.mask | variant));
    xcb_flush(connection);
#else
    Q_UNUSED(grab);
#endif
}

bool GlobalHotkey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result)
{
    Q_UNUSED(result);
#ifdef OXU_HAVE_XCB
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client and is masked off before the type is
    // compared.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (press->event != m_root)
        return false;
    // Drops the lock bits, so a press under any of the four variants matches the one stored mask.
    const uint16_t state = press->state & (kShift | kControl | kMod1 | kMod4);
    for (auto it = m_grabs.constBegin(); it != m_grabs.constEnd(); ++it) {
        if (it->keycode == press->detail && it->mask == state) {
            emit activated(it.key());
            // Returning true keeps the press from further handling; if ids share a combination,
            // the lowest one is reported.
            return true;
        }
    }
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}
