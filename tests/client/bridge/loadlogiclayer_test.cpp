#include "tests/client/bridge/bridgetestsupport.h"

#include "logiclayer/logicconstants.h"
#include "platform/libraryloader.h"
#include "tests/noskip.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>

namespace {

// Points the program folder at a stand-in library for one manager's life.
class ProgramDirScope
{
public:
    explicit ProgramDirScope(const char* dir) { setenv("OXU_PROGRAM_DIR", dir, 1); }
    ~ProgramDirScope() { unsetenv("OXU_PROGRAM_DIR"); }
};

TEST(LoadLogicLayerTest, BindsTheLibraryAndHandsItTheCallbackFace)
{
    ProgramDirScope scope(FAKE_SENDALLOGIC_DIR "/full");
    CommMgr mgr;
    ASSERT_NE(mgr.GetCallObject(), nullptr);

    platform::Library probe;
    ASSERT_TRUE(probe.Load("SendalLogicDll", FAKE_SENDALLOGIC_DIR "/full")) << probe.ErrorString();
    auto initCount = reinterpret_cast<int (*)()>(probe.Symbol("FakeSendalLogicInitializeCount"));
    auto callback = reinterpret_cast<void* (*)()>(probe.Symbol("FakeSendalLogicCallback"));
    auto eventCount = reinterpret_cast<int (*)()>(probe.Symbol("FakeSendalLogicEventCount"));
    ASSERT_TRUE(initCount && callback && eventCount);
    EXPECT_EQ(initCount(), 1);
    EXPECT_EQ(callback(), static_cast<void*>(static_cast<ISendalLogicObjectCallback*>(&mgr)));
    // Init is the only call at construction.
    EXPECT_EQ(eventCount(), 1);
    EXPECT_EQ(mgr.UnloadLogicLayer(), 0);
    EXPECT_EQ(mgr.GetCallObject(), nullptr);
}

TEST(LoadLogicLayerTest, MissingLibraryOrEntryPointLeavesNoCallObject)
{
    for (const char* dir : {FAKE_SENDALLOGIC_DIR "/nocreate", FAKE_SENDALLOGIC_DIR "/absent"}) {
        SCOPED_TRACE(dir);
        ProgramDirScope scope(dir);
        CommMgr mgr;
        EXPECT_EQ(mgr.GetCallObject(), nullptr);
        EXPECT_EQ(mgr.LoadLogicLayer(), -1);
        // Every request is skipped rather than called through nothing.
        mgr.slot_DoLogout();
        mgr.slot_RefreshPhoneBook();
        mgr.setMyStatus(3);
    }
}

// Only names answered on this machine: no lookup leaves it.
TEST(LoadLogicLayerTest, HostNamesResolveOrGiveNull)
{
    const char* address = CommMgr::ResolveHostAddress("127.0.0.3");
    ASSERT_NE(address, nullptr);
    EXPECT_STREQ(address, "127.0.0.3");
    address = CommMgr::ResolveHostAddress("localhost");
    ASSERT_NE(address, nullptr);
    EXPECT_STREQ(address, "127.0.0.1");
    EXPECT_EQ(CommMgr::ResolveHostAddress(""), nullptr);
    EXPECT_EQ(CommMgr::ResolveHostAddress(nullptr), nullptr);
}

} // namespace

namespace {

// Against the real logic layer, alone in a program folder (its core library
// absent): it binds, and a login is refused and reported, not hung.
TEST(LoadLogicLayerTest, RealLogicLayerWithoutItsCoreRefusesTheLogin)
{
    const QString built = qEnvironmentVariable("OXU_TEST_PROGRAM_DIR") + QStringLiteral("/libSendalLogicDll.so");
    if (!QFile::exists(built))
        OXU_SKIP_OR_FAIL("the logic layer is not built in " + built.toStdString());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::copy(built, dir.path() + QStringLiteral("/libSendalLogicDll.so")));
    const QByteArray path = dir.path().toLocal8Bit();
    ProgramDirScope scope(path.constData());
    Pentagon::GetCurrentUser()->SetAccount(QStringLiteral("None"));

    CommMgr mgr;
    ASSERT_NE(mgr.GetCallObject(), nullptr);
    std::vector<int> results;
    QObject::connect(&mgr, &CommMgr::signal_OnLogined, [&results](int r, StructFriendInfo) { results.push_back(r); });
    mgr.slot_DoLogin(QStringLiteral("10001"), QStringLiteral("pw"), 3);
    EXPECT_EQ(results, std::vector<int>{-5});
    EXPECT_EQ(Pentagon::GetSharedState()->GetValue(), 0);
    // Requests while signed out go nowhere and harm nothing: the layer
    // refuses them rather than sending, and the bridge hears no answer.
    QSignalSpy privacy(&mgr, &CommMgr::signal_OnGetPrivacy);
    mgr.slot_GetUserPrivacy(0, LOGICGLOBALID());
    mgr.slot_CreateNewGroup(QStringLiteral("g"));
    QCoreApplication::processEvents();
    EXPECT_EQ(privacy.count(), 0);
    EXPECT_EQ(results, std::vector<int>{-5});
    ISendalLogicCallObject* layer = mgr.GetCallObject();
    EXPECT_EQ(layer->GetUserPrivacy(0, LOGICGLOBALID()), logiclayer::LOGIC_WRONG_STATE);
    const BYTE group[] = {'g', 0};
    EXPECT_EQ(layer->CreateNewGroup(0, group, DWORD(sizeof group)), logiclayer::LOGIC_WRONG_STATE);
}

} // namespace
