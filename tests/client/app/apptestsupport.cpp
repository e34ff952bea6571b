/*
 * Shared support for tests that run the real main window. MainFrameTest resets the client's global
 * state, builds a MainFrame with its sounds, quits and call steps recorded, and can fake a
 * sign-in. SlotRecorder notes which slots run on its thread through QtCore's hooks, and
 * EmitWithEmptyArgs fires a signal by its signature with default values. Together they let a test
 * emit a signal and see which slots answered. The recorder's state is global, so only one may live
 * at a time.
 */
#include "tests/client/app/apptestsupport.h"

#include "client/shell/application.h"
#include "client/bridge/commmgr.h"
#include "client/shell/pentagon.h"
#include "client/shell/recorditem.h"
#include "client/shell/widgets/messagewindow.h"
#include "platform/wintext.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QSettings>
#include <QThread>

#include <any>
#include <atomic>
#include <deque>

// The toolkit's hook table for observing signals and slots (exported by
// QtCore; this is its layout).
struct QSignalSpyCallbackSet
{
    using BeginCallback = void (*)(QObject*, int, void**);
    using EndCallback = void (*)(QObject*, int);
    BeginCallback signal_begin_callback;
    BeginCallback slot_begin_callback;
    EndCallback signal_end_callback;
    EndCallback slot_end_callback;
};
void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet* callbacks);

namespace {
// Read by the hooks on every thread, touched only on the recording one.
std::atomic<QThread*> g_recording{nullptr};
std::vector<SlotRecorder::Call> g_calls;
int g_depth = 0;

// Keeps g_calls and g_depth to a single thread, which is why they need no lock.
bool OnRecordingThread()
{
    return QThread::currentThread() == g_recording.load(std::memory_order_acquire);
}

// Records only outermost slots. If slot A emits a signal that runs slot B, A takes the depth from
// 0 to 1 and is noted; B takes it to 2 and is not. Private toolkit slots count towards the depth
// as well, so slots run from inside them are left out.
void SlotBegin(QObject* receiver, int index, void**)
{
    if (!OnRecordingThread() || g_depth++ != 0)
        return;
    // The toolkit's own widgets wire themselves privately; those are not ours.
    const QByteArray slot = receiver->metaObject()->method(index).methodSignature();
    if (!slot.startsWith("_q_"))
        g_calls.push_back({receiver, slot});
}

void SlotEnd(QObject*, int)
{
    if (OnRecordingThread())
        --g_depth;
}

// QtCore calls through the pointer it was given, so both tables have static lifetime. The order
// follows the struct: signal begin, slot begin, signal end, slot end.
QSignalSpyCallbackSet g_hooks = {nullptr, SlotBegin, nullptr, SlotEnd};
QSignalSpyCallbackSet g_noHooks = {nullptr, nullptr, nullptr, nullptr};
char16_t g_emptyText[1] = {0};
} // namespace

SlotRecorder::SlotRecorder()
{
    // The list and depth are reset before the hooks go in, so no slot of this recorder lands on
    // old state.
    g_calls.clear();
    g_depth = 0;
    g_recording.store(QThread::currentThread(), std::memory_order_release);
    qt_register_signal_spy_callbacks(&g_hooks);
}

SlotRecorder::~SlotRecorder()
{
    qt_register_signal_spy_callbacks(&g_noHooks);
    g_recording.store(nullptr, std::memory_order_release);
}

// The swap empties the global list, so each call returns only what was recorded since the one
// before.
std::vector<SlotRecorder::Call> SlotRecorder::Take()
{
    std::vector<Call> calls;
    calls.swap(g_calls);
    return calls;
}

// Works in two passes: the first stores a default value for each parameter, the second finds the
// address of each value and builds the arguments from it. Returns false for an unknown signal or a
// parameter type not listed here. The signal may have at most ten parameters, the size of `args`.
bool EmitWithEmptyArgs(QObject* sender, const QByteArray& signal)
{
    // Normalising lets a signature written as "f( const QString & )" match the stored
    // "f(QString)".
    const int index = sender->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal.constData()));
    if (index < 0)
        return false;
    const QMetaMethod method = sender->metaObject()->method(index);
    std::deque<std::any> storage;
    std::vector<QByteArray> names;
    QGenericArgument args[10];
    const QList<QByteArray> types = method.parameterTypes();
    for (int i = 0; i < types.size(); ++i) {
        QByteArray type = types[i];
        // Only the copy used for the comparison loses its '&'. The full name is kept in `names`,
        // because invoke compares type names.
        if (type.endsWith('&'))
            type.chop(1);
        std::any& value = storage.emplace_back();
        if (type == "int")
            value = 0;
        else if (type == "bool")
            value = false;
        else if (type == "QString")
            value = QString();
        else if (type == "StructFriendInfo")
            value = StructFriendInfo();
        else if (type == "LOGICGLOBALID")
            value = LOGICGLOBALID();
        else if (type == "LOGICSESSIONID")
            value = LOGICSESSIONID();
        else if (type == "CONCISEINFO")
            value = CONCISEINFO();
        else if (type == "CFriendInfoArray")
            value = CFriendInfoArray();
        else if (type == "CGroupInfoArray")
            value = CGroupInfoArray();
        else if (type == "CParticipantsArray")
            value = CParticipantsArray();
        else if (type == "CLogicGlobalIDArray")
            value = CLogicGlobalIDArray();
        else if (type == "CPhoneBookItemArray")
            value = CPhoneBookItemArray();
        else if (type == "RecordItem")
            value = RecordItem();
        else if (type == "LPBYTE")
            value = LPBYTE(nullptr);
        else if (type == "DWORD")
            value = DWORD(0);
        else if (type == "LPTSTR")
            value = LPTSTR(g_emptyText);
        else if (type == "LPCTSTR")
            value = LPCTSTR(g_emptyText);
        else if (type == "unsigned short" || type == "ushort")
            value = static_cast<unsigned short>(0);
        else if (type.endsWith('*'))
            value = static_cast<void*>(nullptr);
        else
            return false;
        names.push_back(types[i]);
        // std::any keeps small values inside itself; its address is stable
        // in a deque.
        args[i] = QGenericArgument(names.back().constData(), nullptr);
    }
    // Point every argument at its stored value.
    std::vector<void*> pointers;
    for (std::any& value : storage) {
        // any_cast on a pointer gives null unless the held type is exactly the one asked for, so
        // the chain finds the stored type. A type added to the first chain needs a branch here
        // too, or its argument is passed as null. For a pointer parameter, p is the address of a
        // stored null pointer, not null itself.
        void* p = nullptr;
        if (auto* v = std::any_cast<int>(&value)) p = v;
        else if (auto* v = std::any_cast<bool>(&value)) p = v;
        else if (auto* v = std::any_cast<QString>(&value)) p = v;
        else if (auto* v = std::any_cast<StructFriendInfo>(&value)) p = v;
        else if (auto* v = std::any_cast<LOGICGLOBALID>(&value)) p = v;
        else if (auto* v = std::any_cast<LOGICSESSIONID>(&value)) p = v;
        else if (auto* v = std::any_cast<CONCISEINFO>(&value)) p = v;
        else if (auto* v = std::any_cast<CFriendInfoArray>(&value)) p = v;
        else if (auto* v = std::any_cast<CGroupInfoArray>(&value)) p = v;
        else if (auto* v = std::any_cast<CParticipantsArray>(&value)) p = v;
        else if (auto* v = std::any_cast<CLogicGlobalIDArray>(&value)) p = v;
        else if (auto* v = std::any_cast<CPhoneBookItemArray>(&value)) p = v;
        else if (auto* v = std::any_cast<RecordItem>(&value)) p = v;
        else if (auto* v = std::any_cast<LPBYTE>(&value)) p = v;
        else if (auto* v = std::any_cast<DWORD>(&value)) p = v;
        else if (auto* v = std::any_cast<LPTSTR>(&value)) p = v;
        else if (auto* v = std::any_cast<LPCTSTR>(&value)) p = v;
        else if (auto* v = std::any_cast<unsigned short>(&value)) p = v;
        else if (auto* v = std::any_cast<void*>(&value)) p = v;
        pointers.push_back(p);
    }
    for (size_t i = 0; i < pointers.size(); ++i)
        args[i] = QGenericArgument(names[i].constData(), pointers[i]);
    // A direct call emits the signal before returning, while `storage` still holds the values.
    // Unused entries of `args` stay empty and end the argument list.
    return method.invoke(sender, Qt::DirectConnection, args[0], args[1], args[2], args[3], args[4], args[5],
                         args[6], args[7], args[8], args[9]);
}

void ResetClient()
{
    QSettings("OXU", "GlobalSettings").clear();
    // Has to follow the clear, which would wipe the defaults again.
    InitGlobalSettingsDefaults();
    Pentagon::GetSharedState()->SetValue(0);
    CurrentUserInfo* hub = Pentagon::GetCurrentUser();
    hub->SetUserInfo(StructFriendInfo());
    hub->SetAccount(QStringLiteral("None"));
    hub->SetPassword(QString());
    hub->SetPresence(3);
    hub->SetWebBaseUrl(QString());
    hub->ClearContacts();
}

void MainFrameTest::SetUp()
{
    // Comes before the frame is built, so that its constructor sees the reset state and not what
    // an earlier test left.
    ResetClient();
    frame = std::make_unique<MainFrame>();
    frame->SetSoundPlayer([this](const QString& path) { sounds << path; });
    frame->SetQuitHandler([this] { ++quits; });
    frame->SetCallTrace([this](const QString& step) { trace << step; });
    // The texts the tests read are the source (English) ones, whatever
    // language the login page picked for its remembered user.
    Application::setLanguage(QStringLiteral("oxu_EN"));
    // Delivers what construction queued, so that it does not run in the middle of the test.
    QCoreApplication::processEvents();
}

void MainFrameTest::TearDown()
{
    // The frame holds handlers that capture this fixture, so it goes first. The message window is
    // a shared instance that outlives it, and is hidden so the next test does not find it open.
    frame.reset();
    QCoreApplication::sendPostedEvents();
    MessageWindow::Instance()->hide();
}

// Unit type and cluster are fixed at 1, so two people differ in identity only by unitId.
StructFriendInfo MainFrameTest::Person(int unitId, const QString& loginId, const QString& nickname, int picture)
{
    StructFriendInfo info;
    platform::ToWide(loginId, info.szLoginID, LOGIN_ID_LEN);
    platform::ToWide(nickname, info.szNickName, NICKNAME_LEN);
    info.nPictureIndex = picture;
    info.globalID.nUnitType = 1;
    info.globalID.nClusterId = 1;
    info.globalID.nUnitID = unitId;
    return info;
}

// Puts the signed-in state in place by hand, with no login exchange. The user always has unit id
// 7, so contacts in a test need another number.
void MainFrameTest::SignIn(const QString& account, const QString& nickname, int picture, int presence)
{
    const StructFriendInfo me = Person(7, account, nickname, picture);
    CurrentUserInfo* hub = Pentagon::GetCurrentUser();
    hub->SetUserInfo(me);
    hub->SetAccount(account);
    hub->SetPassword(QStringLiteral("secret"));
    hub->SetPresence(presence);
    GlobalSettings* settings = Pentagon::GetGlobalSettings();
    settings->SeedAccountSettings(account);
    settings->SetValue(account, account);
    Pentagon::GetSharedState()->SetValue(2);
    // Emitted last: slots that run on it can already read the user, the account settings and the
    // shared state.
    emit probe().commMgr()->signal_OnLogined(0, me);
}
