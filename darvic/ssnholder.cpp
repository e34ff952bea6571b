/*
 * Loads the simple-call library, creates its main objects and builds the server and node sessions
 * on them. A connect needs the objects that Load made, and the sends return -1 while their session
 * is absent. Sessions are retired through DeleteLater, which closes them at once but frees them on
 * a later turn of the event loop.
 */
#include "darvic/ssnholder.h"

#include <QTimer>

namespace darvic {

namespace {
enum { SERVER_OBJECT, NODE_OBJECT, VOICE_OBJECT };
}

CSsnHolder::CSsnHolder(ISsnSink* owner)
    : m_pOwner(owner)
{
}

CSsnHolder::~CSsnHolder()
{
    CloseAll();
}

bool CSsnHolder::LoadLibrary(
    platform::Library* library, PFN_CreateSimpleCallMainObject* create, PFN_DestroySimpleCallMainObject* destroy)
{
    // The address of a static in this module tells ModuleDirOf which module's folder to load the
    // library from.
    static const int here = 0;
    if (!library->IsLoaded() && !library->Load("WendmarkSimpleLogicCall.dll", platform::ModuleDirOf(&here)))
        return false;
    *create = reinterpret_cast<PFN_CreateSimpleCallMainObject>(library->Symbol("CreateSimpleCallMainObject"));
    *destroy = reinterpret_cast<PFN_DestroySimpleCallMainObject>(library->Symbol("DestroySimpleCallMainObject"));
    return *create && *destroy;
}

int CSsnHolder::Load()
{
    if (!LoadLibrary(&m_library, &m_pfnCreate, &m_pfnDestroy))
        return -1;
    // Only empty slots are filled, so calling Load again after a partial failure keeps the objects
    // already made.
    for (IWendmarkSimpleCall*& o : m_objects)
        if (!o)
            o = m_pfnCreate();
    for (IWendmarkSimpleCall* o : m_objects)
        if (!o)
            return -1;
    return 0;
}

template <typename T>
void CSsnHolder::DeleteLater(std::unique_ptr<T>& session)
{
    if (!session)
        return;
    // The member is emptied before the close, so code that looks at it during CloseAll finds no
    // session. From here the timer's lambda alone owns the object, and it runs only when this
    // thread's event loop does.
    T* raw = session.release();
    raw->CloseAll();
    QTimer::singleShot(0, [raw] { delete raw; });
}

int CSsnHolder::ConnectServer(const std::u16string& address, int port)
{
    DeleteLater(m_server);
    if (!m_objects[SERVER_OBJECT])
        return -1;
    m_server = std::make_unique<CSsnCenter>(m_objects[SERVER_OBJECT], m_pOwner);
    if (m_server->Connect(address, port) != 0) {
        DeleteLater(m_server);
        return -1;
    }
    return 0;
}

int CSsnHolder::ConnectNode(const std::u16string& address, int port)
{
    DeleteLater(m_node);
    if (!m_objects[NODE_OBJECT] || !m_objects[VOICE_OBJECT])
        return -1;
    m_node = std::make_unique<CSsnNode>(m_objects[NODE_OBJECT], m_objects[VOICE_OBJECT], m_pOwner);
    if (m_node->Connect(address, port) != 0) {
        DeleteLater(m_node);
        return -1;
    }
    return 0;
}

void CSsnHolder::CloseServer()
{
    DeleteLater(m_server);
}

int CSsnHolder::SendToServer(const uint8_t* data, int length)
{
    return m_server ? m_server->Send(data, length) : -1;
}

int CSsnHolder::SendToNode(const uint8_t* data, int length)
{
    return m_node ? m_node->Send(data, length) : -1;
}

int CSsnHolder::OpenVoice(int groupID, int streamID)
{
    return m_node ? m_node->OpenVoice(groupID, streamID) : -1;
}

int CSsnHolder::SendVoice(const uint8_t* data, int length)
{
    CSsnNode* node = m_node.get();
    return node ? node->SendVoice(data, length) : -1;
}

void CSsnHolder::CloseAll()
{
    // Sessions close before the main objects are destroyed, because closing calls into those
    // objects. The deletes run after the objects are gone; by then each session is marked closed,
    // so its destructor's own close makes no library call.
    DeleteLater(m_server);
    DeleteLater(m_node);
    for (IWendmarkSimpleCall*& o : m_objects) {
        if (o && m_pfnDestroy)
            m_pfnDestroy(o);
        o = nullptr;
    }
    m_library.Unload();
    m_pfnCreate = nullptr;
    m_pfnDestroy = nullptr;
}

} // namespace darvic
