// The call sessions of one IP-call: the simple-call library (loaded from
// this module's folder), its three main objects (server connection, node
// connection, node voice session) and the server and node sessions.
// Call's thread only, except SendVoice (any thread). A session that is
// closed while its own callback may be running is deleted on a later turn
// of the event loop, never inside the callback.
#pragma once

#include "darvic/issnsink.h"
#include "darvic/ssncenter.h"
#include "darvic/ssnnode.h"
#include "interfaces/iwendmarksimplecall.h"
#include "platform/libraryloader.h"

#include <memory>
#include <string>

namespace darvic {

class CSsnHolder
{
public:
    explicit CSsnHolder(ISsnSink* owner);
    ~CSsnHolder();
    CSsnHolder(const CSsnHolder&) = delete;
    CSsnHolder& operator=(const CSsnHolder&) = delete;

    int Load();
    int ConnectServer(const std::u16string& address, int port);
    int ConnectNode(const std::u16string& address, int port);
    void CloseServer();
    int SendToServer(const uint8_t* data, int length);
    int SendToNode(const uint8_t* data, int length);
    bool HasNode() const { return m_node != nullptr; }
    int OpenVoice(int groupID, int streamID);
    int SendVoice(const uint8_t* data, int length);
    void CloseAll();

    // The simple-call library's entry points, for the node checker's own copy.
    static bool LoadLibrary(platform::Library* library, PFN_CreateSimpleCallMainObject* create,
        PFN_DestroySimpleCallMainObject* destroy);

private:
    template <typename T>
    static void DeleteLater(std::unique_ptr<T>& session);

    ISsnSink* m_pOwner;
    std::unique_ptr<CSsnCenter> m_server;
    std::unique_ptr<CSsnNode> m_node;
    platform::Library m_library;
    PFN_CreateSimpleCallMainObject m_pfnCreate = nullptr;
    PFN_DestroySimpleCallMainObject m_pfnDestroy = nullptr;
    IWendmarkSimpleCall* m_objects[3] = { nullptr, nullptr, nullptr };
};

} // namespace darvic
