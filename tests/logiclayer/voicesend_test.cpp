// The sound engine sends voice from its own thread while the client's thread
// joins and leaves sessions: once LeaveAudioSession has returned no send
// reaches the entity of the session that was left. Also built with
// ThreadSanitizer (OXU_TSAN=ON), which adds: no data race.
#include "tests/logiclayer/recordingcallback.h"
#include "tests/logiclayer/testsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace testsupport;
using logiclayer::CSendalMainCallObject;
using logiclayer::SendalMainCallObjectProbe;

namespace {

// An entity that counts sends and notices any that come after its session
// was left.
class WatchedEntity : public ICorvelLogicP2PConfEntityObject
{
public:
    int SendConfData(const BYTE* pData, int nLength, int, const CLogicGlobalIDArray&, int, int) override
    {
        if (!live.load(std::memory_order_acquire))
            late.fetch_add(1, std::memory_order_relaxed);
        // Touch the packet as a real send would.
        unsigned sum = 0;
        for (int i = 0; i < nLength; ++i)
            sum += pData[i];
        checksum.fetch_add(sum, std::memory_order_relaxed);
        sends.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    std::atomic<bool> live {false};
    std::atomic<int> late {0};
    std::atomic<int> sends {0};
    std::atomic<unsigned> checksum {0};
};

class NullAudio : public IAudioSessionCallback
{
public:
    int OnAudioData(const BYTE*, int, LOGICGLOBALID) override { return 0; }
    int OnMemberEvent(int, LOGICGLOBALID, LPCTSTR) override { return 0; }
};

TEST(VoiceSendWhileLeaving, SendsNeverReachALeftSession)
{
    fakecore::FakeCorvelCore core;
    core.channelResult = core.natResult = core.unitResult = core.confResult = -999;
    RecordingCallback cb;
    CSendalMainCallObject obj;
    SendalMainCallObjectProbe probe {obj};
    probe.Attach(&core, &cb);
    probe.SetLoggedIn(Id(1, 2, 3001), u"Alice", &core.unit);
    probe.SetServerAddress(u"127.0.0.2");

    WatchedEntity entity;
    NullAudio audio;
    IAudioSessionCallObject* face = &obj;
    const LOGICSESSIONID sid {{1, 2, 3, 4}};

    std::atomic<bool> stop {false};
    std::atomic<int> sent {0}, refused {0};
    // The engine sends until the cycles are over (bounded in count and time).
    std::thread engine([&] {
        const BYTE packet[40] = {7, 7, 7};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (long i = 0; i < 500000000L && !stop.load(std::memory_order_relaxed)
             && (i % 1024 != 0 || std::chrono::steady_clock::now() < deadline);
             ++i) {
            const int r = face->SendAudioData(packet, int(sizeof(packet)));
            (r == 0 ? sent : refused).fetch_add(1, std::memory_order_relaxed);
        }
    });

    for (int cycle = 0; cycle < 400; ++cycle) {
        ASSERT_EQ(obj.JoinAudioSession(u"127.0.0.2", 19990, sid, &audio), 0);
        static_cast<ICorvelLogicLayerCallback&>(obj).OnCorvelLogicP2PConfManageObjectCreated(2, 0, &core.confJoin);
        entity.live.store(true, std::memory_order_release);
        IBaseCorvelLogicP2PConfEntityObjectCallback* entityFace = nullptr;
        ASSERT_EQ(static_cast<ICorvelLogicP2PConfManageObject_Assist_Callback&>(obj).OnP2PConfEntityReady(
                      0, 0, sid, &entity, &entityFace), 0);
        // Let some voice through, then leave in the middle of it.
        const int target = entity.sends.load() + 20;
        for (int spin = 0; spin < 100000 && entity.sends.load() < target; ++spin)
            std::this_thread::yield();
        if (cycle % 3 == 0) {
            ASSERT_EQ(obj.LeaveAudioSession(), 0);
        } else if (cycle % 3 == 1) {
            obj.OnP2PConfSessionError(0, 0, 0, 0, 0, -200); // the conference broke
        } else {
            ASSERT_EQ(obj.Logout(), 0);
            probe.SetLoggedIn(Id(1, 2, 3001), u"Alice", &core.unit);
        }
        entity.live.store(false, std::memory_order_release);
        for (int spin = 0; spin < 50; ++spin)
            std::this_thread::yield();
    }
    stop = true;
    engine.join();

    EXPECT_EQ(entity.late.load(), 0);
    EXPECT_GT(sent.load(), 0);
    EXPECT_GT(refused.load(), 0);
    EXPECT_EQ(cb.Count("OnAudioSessionError"), 133);
}

} // namespace
