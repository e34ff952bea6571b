// System-wide hot keys on X11: a passive key grab on the root window for each
// registered id, in the four Caps Lock / Num Lock variants. Elsewhere (no X
// server, the offscreen platform) registration fails quietly and nothing is
// ever reported, as a hot key another program holds would.
//
// Modifiers use the client's stored bits (1 Alt, 2 Ctrl, 4 Shift, 8 Super).
// A key is a letter or digit (its upper-case character code), a function key
// as a virtual-key code (0x70 = F1 .. 0x87 = F24) or a toolkit key code
// (Qt::Key_F1 ..), or the space bar.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QMap>
#include <QObject>

#include <cstdint>

class GlobalHotkey : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit GlobalHotkey(QObject* parent = nullptr);
    ~GlobalHotkey() override;

    // True when grabs can be made (an X11 connection exists).
    bool HasBackend() const { return m_connection != nullptr; }
    // Replaces any grab of `id`. False when there is no backend, the key is
    // unknown or another client holds the combination.
    bool Register(int id, int modifiers, int key);
    void Unregister(int id);
    bool IsRegistered(int id) const { return m_grabs.contains(id); }

    // X keysym of a key as described above; 0 when unknown.
    static uint32_t KeysymOf(int key);
    // X modifier mask of the stored modifier bits.
    static uint16_t ModifierMaskOf(int modifiers);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void activated(int id);

private:
    struct Grab
    {
        uint8_t keycode = 0;
        uint16_t mask = 0;
    };
    void Ungrab(const Grab& grab);

    void* m_connection = nullptr; // xcb_connection_t, owned by the toolkit
    void* m_keySymbols = nullptr; // xcb_key_symbols_t, ours
    uint32_t m_root = 0;
    QMap<int, Grab> m_grabs;
};
