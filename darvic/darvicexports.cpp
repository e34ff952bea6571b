// The IP-call module's exports: Start (a call or DTMF command) and Stop.
#include "darvic/callslot.h"
#include "darvic/darviccommand.h"
#include "darvic/darvicevents.h"
#include "darvic/logic.h"
#include "interfaces/idarvicsink.h"
#include "platform/messagewindow.h"

namespace {

darvic::CLogic* g_logic = nullptr;

darvic::CallSlot& Slot()
{
    static darvic::CallSlot slot;
    return slot;
}

} // namespace

#define DARVIC_EXPORT extern "C" __attribute__((visibility("default")))

DARVIC_EXPORT int Start(DarvicOwnerWindow owner, const char16_t* command, IDarvicSink* sink)
{
    const std::vector<std::u16string> fields = darvic::DarvicCommand::Tokenise(command);
    if (fields.empty())
        return -1;
    if (fields[0] == u"property") {
        if (!g_logic)
            g_logic = new darvic::CLogic();
        if (!g_logic->IsConnected() || fields.size() < 3 || fields[1] != u"dtmf")
            return -1;
        return g_logic->SendDTMF(fields[2].c_str());
    }
    if (!Slot().Take()) {
        if (owner)
            owner->SendMessage(platform::WM_USER_MSG, 0, darvic::EVENT_SLOT_BUSY);
        return -1;
    }
    if (!g_logic)
        g_logic = new darvic::CLogic();
    return g_logic->StartCall(owner, command, sink);
}

DARVIC_EXPORT int Stop()
{
    if (g_logic) {
        g_logic->StopCall();
        // Stop may be called from inside one of the call's own callbacks:
        // the object goes on the next turn of the event loop.
        g_logic->deleteLater();
        g_logic = nullptr;
    }
    return Slot().Release();
}
