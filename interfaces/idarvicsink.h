// The IP-call module ("darvic"): its two exports and the sink its caller
// implements. Events and sink calls arrive on the thread that called Start,
// which must run a Qt event loop.
#pragma once

#include "interfaces/isoundmgr.h"

#include <string>

namespace platform {
class MessageWindow;
}

// The caller's owner window: it gets every event as (WM_USER, text pointer,
// code) and the gateway's end of the call as (WM_USER + 1, 0, 0). May be null.
using DarvicOwnerWindow = platform::MessageWindow*;

class IDarvicSink
{
public:
    // The call ended on the gateway's side (refused or not answered).
    virtual void OnCallEnd() = 0;
    // One progress or error event; the text may be empty, never null.
    virtual void OnEvent(int code, const char16_t* text) = 0;
    // The caller's sound manager for the call's voice, or null to let the
    // module load its own.
    virtual ISoundMgr* GetSoundPointer() = 0;

protected:
    ~IDarvicSink() = default;
};

// The fields of a call command ("-server-account-password-show number-number")
// are separated by '-'. A '-' or '\' inside one of the first four fields is
// written as "\-" or "\\"; the number, the last field, is taken as it stands.
inline std::u16string DarvicEscapeField(const std::u16string& field)
{
    std::u16string out;
    out.reserve(field.size());
    for (char16_t c : field) {
        if (c == u'-' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out;
}

// Exports of the module, resolved by name.
extern "C" {
// 0 when the request was accepted, -1 when it was refused.
typedef int (*PFN_DarvicStart)(DarvicOwnerWindow owner, const char16_t* command, IDarvicSink* sink);
// 0 when no call slot was held; non-zero when the slot was released.
typedef int (*PFN_DarvicStop)();
}
