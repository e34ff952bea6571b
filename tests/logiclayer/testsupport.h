// Shared helpers of the logic-layer tests: the Qt event loop, the wire
// writer for scripted service answers, white-box access and the fake core.
#pragma once

#include "tests/logiclayer/fakecorvelcore.h"
#include "platform/libraryloader.h"
#include "platform/messagewindow.h"
#include "tests/logiclayer/recordingcallback.h"
#include "logiclayer/sendalmaincallobject.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

inline void EnsureApp()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "logiclayer_test";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
}

// Runs the event loop until `done` holds or the bounded wait ends.
inline bool PumpUntil(const std::function<bool()>& done, int maxMs = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > maxMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Delivers what is already posted (and what that posts), a bounded number
// of rounds.
inline void PumpPosted(int rounds = 20)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Writes messages the way the service does, independently of the layer's
// own stream.
struct Wire
{
    std::vector<BYTE> b;
    Wire& u32(uint32_t v)
    {
        b.push_back(BYTE(v >> 24));
        b.push_back(BYTE(v >> 16));
        b.push_back(BYTE(v >> 8));
        b.push_back(BYTE(v));
        return *this;
    }
    Wire& i32(int32_t v) { return u32(uint32_t(v)); }
    Wire& str(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        return *this;
    }
    Wire& lstr(const std::string& s)
    {
        u32(uint32_t(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Wire& id(const LOGICGLOBALID& g) { return i32(g.nUnitType).i32(g.nClusterId).i32(g.nUnitID); }
    // The few messages that put the cluster id first.
    Wire& idCF(const LOGICGLOBALID& g) { return i32(g.nClusterId).i32(g.nUnitType).i32(g.nUnitID); }
    Wire& raw(const std::vector<BYTE>& bytes)
    {
        b.insert(b.end(), bytes.begin(), bytes.end());
        return *this;
    }
};

inline LOGICGLOBALID Id(int type, int cluster, int unit)
{
    LOGICGLOBALID g;
    g.nUnitType = type;
    g.nClusterId = cluster;
    g.nUnitID = unit;
    return g;
}

inline uint32_t TypeOf(const std::vector<BYTE>& m)
{
    return m.size() < 4 ? 0 : uint32_t(m[0]) << 24 | uint32_t(m[1]) << 16 | uint32_t(m[2]) << 8 | m[3];
}

// The login answer the scripted service gives for the test user.
inline std::vector<BYTE> LoginAnswer(int32_t nResult)
{
    Wire w;
    w.u32(15101).i32(nResult);
    if (nResult == 0) {
        w.lstr("100001").lstr("Alice \u00e9").lstr("Land").lstr("Prov").lstr("Town").lstr("a@example.org");
        w.lstr("555-1").lstr("555-2").lstr("http://home.example.org").lstr("about me");
        w.u32(7).u32(33).u32(1).id(Id(1, 2, 3001));
    }
    return w.b;
}

inline std::string FakeCoreDir() { return FAKE_CORE_DIR; }
inline std::string FakeCoreNoDestroyDir() { return FAKE_CORE_NODESTROY_DIR; }

// The fake library as the layer loaded it (dlopen gives the same handle).
class FakeCoreLibrary
{
public:
    explicit FakeCoreLibrary(const std::string& dir = FakeCoreDir()) { m_lib.Load("CorvelCoreLogicLayer.dll", dir); }
    fakecore::FakeCorvelCore* Last() const
    {
        auto fn = reinterpret_cast<fakecore::PFN_FakeCoreLast>(m_lib.Symbol("FakeCoreLast"));
        return fn ? fn() : nullptr;
    }
    int CreatedCount() const
    {
        auto fn = reinterpret_cast<fakecore::PFN_FakeCoreCreatedCount>(m_lib.Symbol("FakeCoreCreatedCount"));
        return fn ? fn() : -1;
    }
    std::vector<std::string> Lifecycle() const
    {
        auto fn = reinterpret_cast<fakecore::PFN_FakeCoreLifecycle>(m_lib.Symbol("FakeCoreLifecycle"));
        return fn ? *fn() : std::vector<std::string>();
    }
    bool IsLoaded() const { return m_lib.IsLoaded(); }

private:
    platform::Library m_lib;
};

inline void PointProgramDirAt(const std::string& dir)
{
    ::setenv("OXU_PROGRAM_DIR", dir.c_str(), 1);
}

} // namespace testsupport

namespace logiclayer {

// White-box access to the call object's parts.
struct SendalMainCallObjectProbe
{
    CSendalMainCallObject& o;
    int State() const { return int(o.m_Context.status); }
    void SetState(int s) { o.m_Context.status = LoginStatus(s); }
    int ChannelUse() const { return o.m_Queue.m_nChannelUseCount; }
    size_t QueueSize() const { return o.m_Queue.m_RequestQueue.size(); }
    std::vector<int> QueueKinds() const
    {
        std::vector<int> kinds;
        for (const QueuedRequest& e : o.m_Queue.m_RequestQueue)
            kinds.push_back(e.nKind);
        return kinds;
    }
    bool HasChannel() const { return o.m_Queue.m_pServerChannel != nullptr; }
    bool HasP2PUnit() const { return o.m_Context.pP2PControlUnit != nullptr; }
    bool HasCore() const { return o.m_Context.pCore != nullptr; }
    bool HasTimer() const { return o.m_pTimerWnd && o.m_pTimerWnd->HasTimer(reinterpret_cast<uintptr_t>(&o)); }
    const LOGICGLOBALID& MyID() const { return o.m_Context.myGlobalID; }
    const WCHAR* MyNickName() const { return o.m_Context.szMyNickName; }
    // Binds a core object and callback without loading a library.
    void Attach(ICorvelLogicLayer* core, ISendalLogicObjectCallback* cb)
    {
        o.m_Context.pCore.reset(core);
        o.m_Context.pCallback = cb;
        core->CorvelLogicInitialize(static_cast<ICorvelLogicLayerCallback*>(&o));
    }
    void SetChannel(ICorvelLogicMiscellaneousProcessObject* channel) { o.m_Queue.m_pServerChannel = channel; }
    void SetChannelUse(int n) { o.m_Queue.m_nChannelUseCount = n; }
    // Logged in as `id` with `nick`, the P2P unit in place (when given).
    void SetLoggedIn(const LOGICGLOBALID& id, const char16_t* nick, ICorvelLogicP2PControlUnitObject* unit)
    {
        o.m_Context.status = LoginStatus::KaSetupSuccess;
        o.m_Context.myGlobalID = id;
        o.m_Context.myInfo.globalID = id;
        platform::WideCopy(o.m_Context.szMyNickName, MY_NICKNAME_LEN, nick);
        o.m_Context.pP2PControlUnit = unit;
    }
    void SetP2PUnit(ICorvelLogicP2PControlUnitObject* unit) { o.m_Context.pP2PControlUnit = unit; }
    void SetServerAddress(const char16_t* addr) { platform::WideCopy(o.m_Context.szServerAddr, SERVER_ADDR_LEN, addr); }
    size_t ReassemblyEntries() const { return o.m_Chat.m_ChatReassembly.Size(); }
    size_t FriendListCollected() const { return o.m_Answers.m_FriendListCollect.Items(); }
    size_t SearchCollected() const { return o.m_Answers.m_SearchCollect.Items(); }
    size_t PhoneBookCollected() const { return o.m_Answers.m_PhoneBookCollect.Items(); }
    bool JoinActive() const { return o.m_Voice.m_bJoinAudioSessionActive != FALSE; }
    bool CreateActive() const { return o.m_Voice.m_bCreateAudioSessionActive != FALSE; }
    bool HasJoinedConference() const { return o.m_Voice.m_pCorvelLogicP2PConfManageObjectClassForJoin != nullptr; }
    bool HasEntity() const
    {
        std::lock_guard<std::mutex> lock(o.m_Voice.m_AudioSendLock);
        return o.m_Voice.m_pConfEntity != nullptr;
    }
};

} // namespace logiclayer

namespace testsupport {

// A call object bound to an in-process fake core that fires nothing by
// itself: the test delivers every notification.
struct BoundCallObject
{
    BoundCallObject()
    {
        EnsureApp();
        core.channelResult = core.natResult = core.unitResult = -999;
        probe.Attach(&core, &cb);
    }
    fakecore::FakeCorvelCore core;
    RecordingCallback cb;
    logiclayer::CSendalMainCallObject obj;
    logiclayer::SendalMainCallObjectProbe probe {obj};
};

} // namespace testsupport
