/*
 * Stands between the logic layer and the client's windows. Slots pass requests to m_callObject or
 * m_peerLayer; answers return through the On... callbacks, which do their work on the GUI thread,
 * keep the hub and the account database current and emit signals. Sign-in is a chain:
 * slot_DoLogin, OnLogined, OnGetGroupList, OnGetFriendList, and the last one starts the follow-up
 * requests. The shared state steers it: 0 signed out, 1 signing in, 2 signed in, 3 in a session.
 * slot_DoLogout ends it from any state. Delayed requests compare m_offlineSignIn to notice that
 * their sign-in is over.
 */
#include "client/bridge/commmgr.h"

#include "client/shell/accountfolder.h"
#include "client/shell/bytestream.h"
#include "client/bridge/chatrecordimporter.h"
#include "client/bridge/commnotices.h"
#include "client/shell/commonlog.h"
#include "client/shell/globalidlist.h"
#include "client/bridge/ipeermessagelayer.h"
#include "client/bridge/peermessagedispatcher.h"
#include "client/shell/pentagon.h"
#include "client/bridge/sysbroadcastfile.h"
#include "client/bridge/userdatabase.h"
#include "client/shell/utf8buffer.h"
#include "interfaces/serviceprotocol.h"
#include "platform/wintext.h"

#include <QDateTime>
#include <QDebug>
#include <QEvent>
#include <QHostAddress>
#include <QHostInfo>
#include <QLibrary>
#include <QThread>
#include <QTimer>

#include <utility>

namespace {

// Wide-text buffers handed to the logic layer, terminator included: login
// account, password and server address, and a "yyyy-MM-dd hh:mm:ss" time.
constexpr int kAccountUnits = 100;
constexpr int kPasswordUnits = 20;
constexpr int kServerAddressUnits = 16;
// The time format gives 19 characters; the terminator makes 20.
constexpr int kTimeUnits = 20;

// Borrows the string's own buffer. The pointer holds only while that string lives and is
// unchanged; a temporary lasts to the end of the full expression, which is enough for a logging
// call.
const char16_t* Wide(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

CurrentUserInfo* Hub()
{
    return Pentagon::GetCurrentUser();
}

int SharedState()
{
    return Pentagon::GetSharedState()->GetValue();
}

void SetSharedState(int value)
{
    Pentagon::GetSharedState()->SetValue(value);
}

// Appends a text as u32 byte length + UTF-8 bytes, the text having to stay
// below `field` bytes.
bool WriteLengthText(CByteStream& out, const QString& text, int field)
{
    // With a field of 51 the helper is offered 50 bytes. A negative answer means that the text
    // does not fit, and then nothing is written and the caller gives up the whole payload.
    QByteArray buffer(field, '\0');
    const int n = ToUtf8Buffer(text, buffer.data(), field - 1);
    if (n < 0)
        return false;
    out.WriteDWORD(DWORD(n));
    // An empty text is valid: it goes out as length 0 with no bytes after it, so the result of
    // writing zero bytes is not counted as a failure.
    return out.WriteBytes(buffer.constData(), DWORD(n)) || n == 0;
}

// Copies the bytes out, so the result outlives the stream. An empty array is the sign of failure
// that the slots test before sending.
QByteArray Finish(const CByteStream& out)
{
    if (!out.IsOk())
        return {};
    return QByteArray(reinterpret_cast<const char*>(out.GetBuffer()), int(out.GetLength()));
}

bool AppendPhoneFields(CByteStream& out, const QString& phoneName, const QString& phoneNumber,
                       const QString& countryKey, const QString& countryCode)
{
    // The order of these four texts is the wire layout, and the || chain stops at the first one
    // that does not fit. Both the add and the update payload end with these fields.
    if (!WriteLengthText(out, phoneName, 51) || !WriteLengthText(out, phoneNumber, 99)
        || !WriteLengthText(out, countryKey, 64) || !WriteLengthText(out, countryCode, 32))
        return false;
    out.WriteDWORD(0);
    return out.IsOk();
}

bool IsZeroId(const LOGICGLOBALID& id)
{
    return id.nUnitType == 0 && id.nClusterId == 0 && id.nUnitID == 0;
}

} // namespace

// Runs a callback's work on the thread this object lives in and returns its result. The work may
// capture the callback's arguments by reference, because the calling thread is blocked until it
// has finished. The thread check has to come first: a blocking call queued to its own thread would
// deadlock.
template <typename Work>
int CommMgr::OnGuiThread(Work work)
{
    if (QThread::currentThread() == thread())
        return work();
    // Signals carry borrowed pointers and unregistered types, so they can
    // only be delivered directly on the GUI thread; the caller waits.
    WriteCommonLog(nullptr, 1000, u"CommMgr: callback arrived off the GUI thread");
    // Stays -1, the callbacks' refusal value, if the call cannot be delivered.
    int result = -1;
    QMetaObject::invokeMethod(this, [&] { result = work(); }, Qt::BlockingQueuedConnection);
    return result;
}

// Notices and peer layer are in place before the logic layer is loaded, because loading hands this
// object to the layer's Init and the callbacks use both.
CommMgr::CommMgr(QWidget* parent)
    : QWidget(parent)
{
    m_ownNotices = std::make_unique<CommNotices>();
    m_notices = m_ownNotices.get();
    m_ownPeerLayer = std::make_unique<PeerMessageDispatcher>(this);
    m_peerLayer = m_ownPeerLayer.get();
    LoadLogicLayer();
    retranslateUi();
}

// Works on a call object made elsewhere and loads no library. Notices passed in are borrowed and
// have to outlive this object, whose destructor still calls them; when null, an own set is made.
// No peer layer is set up here.
CommMgr::CommMgr(ISendalLogicCallObject* callObject, ICommNotices* notices, QWidget* parent)
    : QWidget(parent)
    , m_callObject(callObject)
{
    if (!notices)
        m_ownNotices = std::make_unique<CommNotices>();
    m_notices = notices ? notices : m_ownNotices.get();
    if (m_callObject)
        m_callObject->Init(this);
    retranslateUi();
}

CommMgr::~CommMgr()
{
    // The models work on the open connection, so they go before it is closed. slot_DoLogout keeps
    // the same order.
    Pentagon::GetSqlModels()->DeleteModels();
    CloseUserDatabase();
    if (m_notices)
        m_notices->CloseBroadcast();
}

// Returns -1 when the library or one of its two entry points is not found. A result of 0 says only
// that the library was bound: the created object can still be null, which is why the request
// methods test m_callObject each time.
int CommMgr::LoadLogicLayer()
{
    m_library = new QLibrary(AccountFolder::ProgramFolder() + QStringLiteral("/SendalLogicDll"), this);
    auto initialize = reinterpret_cast<PFN_SendalLogicInitialize>(m_library->resolve("SendalLogicInitialize"));
    if (!initialize) {
        WriteCommonLog(nullptr, 1000, u"CommMgr: logic layer not bound: %s", Wide(m_library->errorString()));
        return -1;
    }
    auto create = reinterpret_cast<PFN_CreateSendalLogicCallObject>(m_library->resolve("CreateSendalLogicCallObject"));
    if (!create) {
        WriteCommonLog(nullptr, 1000, u"CommMgr: logic layer lacks CreateSendalLogicCallObject");
        return -1;
    }
    // Called only after both entry points are resolved, so a library without the create function
    // is never left initialized.
    initialize();
    m_callObject = create();
    if (m_callObject)
        m_callObject->Init(this);
    return 0;
}

// Undoes LoadLogicLayer in reverse: first the call object, then the library's own state. It
// returns -1 when no library is loaded or no object exists, so a second call does nothing, and an
// object passed to the constructor is left to its owner.
int CommMgr::UnloadLogicLayer()
{
    if (!m_library || !m_library->isLoaded())
        return -1;
    auto destroy = reinterpret_cast<PFN_DestroySendalLogicCallObject>(m_library->resolve("DestroySendalLogicCallObject"));
    auto uninitialize = reinterpret_cast<PFN_SendalLogicUninitialize>(m_library->resolve("SendalLogicUninitialize"));
    if (!m_callObject)
        return -1;
    if (destroy)
        destroy(m_callObject);
    // Cleared so that requests made later find null and are dropped instead of reaching a
    // destroyed object.
    m_callObject = nullptr;
    if (uninitialize)
        uninitialize();
    return 0;
}

// Blocks until the lookup ends. The returned text belongs to a buffer of the calling thread and is
// overwritten by the next successful call on that thread, so copy it to keep it.
const char* CommMgr::ResolveHostAddress(const char* hostName)
{
    thread_local QByteArray text;
    if (!hostName || !*hostName)
        return nullptr;
    const QHostInfo info = QHostInfo::fromName(QString::fromUtf8(hostName));
    // Takes the first IPv4 address in the order the resolver gives; a host with only IPv6
    // addresses yields null.
    for (const QHostAddress& address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            text = address.toString().toLatin1();
            return text.constData();
        }
    }
    return nullptr;
}

// True for states 2 and 3. State 1 does not count: while sign-in is running, callbacks guarded by
// this are refused.
bool CommMgr::LoggedIn() const
{
    const int state = SharedState();
    return state != 0 && state != 1;
}

void CommMgr::retranslateUi()
{
    // The texts are kept in members and built again on a language change, so a message shown later
    // is in the language chosen by then.
    m_logoutMsgNetwork = tr("Sorry, the program logout abnormally. Please check your network state and login "
                            "again. If this happen again, please contact with your network administrator.");
    m_joinFailedMsg = tr("Sorry, you have joined the audio session failed. Maybe the session has been destroyed.");
    m_logoutMsgServer = tr("Sorry, the program logout abnormally. Maybe server has been reboot, please login again.");
}

void CommMgr::customEvent(QEvent* event)
{
    if (int(event->type()) == kCloseDatabaseEvent)
        CloseUserDatabase();
}

void CommMgr::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

// ---------------------------------------------------------------- login

void CommMgr::slot_DoLogin(QString account, QString password, int state)
{
    // Held here and not yet in the hub: OnLogined copies them over when the service accepts the
    // sign-in, so a refused one leaves the hub's account as it was.
    m_account = account;
    m_password = password;
    m_loginState = state;

    GlobalSettings* settings = Pentagon::GetGlobalSettings();
    const QString recent = settings->GetValue(QStringLiteral("RecentUser")).toString();
    // Before anyone has signed in the recent user reads "None", and the general StartMusic setting
    // is used; otherwise the recent user's own one. The sound plays only for the value 2.
    const QString musicKey = recent == QLatin1String("None")
        ? QStringLiteral("StartMusic")
        : GlobalSettings::AccountKey(recent, QStringLiteral("StartMusic"));
    if (settings->GetValue(musicKey).toInt() == 2)
        m_notices->PlaySound(AccountFolder::ProgramFolder() + QStringLiteral("/sound/Logined.wav"));

    const QString serverAddress =
        settings->GetAccountValue(Hub()->GetAccount(), QStringLiteral("ServerAddress")).toString();

    // The account names a folder and settings keys; the buffers are fixed.
    int refused = 0;
    // Each text has to leave room for its terminator: a password of 19 units passes and one of 20
    // is refused. Checking before the copies keeps a text that is too long from reaching the fixed
    // buffers.
    if (!AccountFolder::IsValidName(account))
        refused = kLoginRefusedAccount;
    else if (account.size() >= kAccountUnits || password.size() >= kPasswordUnits
             || serverAddress.size() >= kServerAddressUnits)
        refused = kLoginRefusedInput;
    if (refused != 0) {
        WriteCommonLog(nullptr, 1000, u"CommMgr: login refused before sending (%d)", refused);
        slot_DoLogout();
        emit signal_OnLogined(refused, StructFriendInfo());
        return;
    }

    WCHAR server[kServerAddressUnits] = {};
    WCHAR accountBuf[kAccountUnits] = {};
    WCHAR passwordBuf[kPasswordUnits] = {};
    platform::ToWide(serverAddress, server);
    platform::ToWide(account, accountBuf);
    platform::ToWide(password, passwordBuf);

    // Set before the call, because OnLogined takes an answer as a sign-in only in state 1.
    SetSharedState(1);
    // Without a logic layer the result is -5, which takes the same failure path as a refusal by
    // the layer.
    const int result = m_callObject ? m_callObject->Login(accountBuf, passwordBuf, server, kLoginPort) : -5;
    // The copies of the password go as soon as they are handed over.
    std::fill(std::begin(passwordBuf), std::end(passwordBuf), u'\0');
    // Zero means only that the request was accepted; the outcome comes later through OnLogined.
    // Any other value ends the attempt here, and the state is back to 0 before the listeners hear
    // of it.
    if (result != 0) {
        slot_DoLogout();
        emit signal_OnLogined(result, StructFriendInfo());
    }
}

// Brings every part back to signed out and can be called from any state, also when a sign-in never
// got far; the failure paths rely on that. The peer layer is told first, while the shared state
// and the database are still as they were.
void CommMgr::slot_DoLogout()
{
    if (m_peerLayer)
        m_peerLayer->OnSignedOut();
    m_notices->CloseBroadcast();
    Pentagon::GetSqlModels()->DeleteModels();
    CloseUserDatabase();
    SetSharedState(0);
    m_offlineRequests = 0;
    // Timers already queued hold the old number. When they fire they see the difference and ask
    // for nothing, even if another sign-in has succeeded by then.
    ++m_offlineSignIn;
    m_offlineAsking = m_offlineAskAgain = m_offlineHeld = false;
    if (m_callObject)
        m_callObject->Logout();
    // Trimming the working set has no counterpart worth calling here.
}

// Ends a sign-in that broke after the first answer. It returns -1 so that a callback can clean up,
// report and refuse in one statement.
int CommMgr::LoginFailureExit(int nResult, const StructFriendInfo& record)
{
    slot_DoLogout();
    emit signal_OnLogined(nResult, record);
    return -1;
}

// Only the notices made by this object take a player; with notices passed to the constructor the
// call has no effect.
void CommMgr::SetSoundPlayer(std::function<void(const QString&)> player)
{
    if (m_ownNotices)
        m_ownNotices->SetSoundPlayer(std::move(player));
}

// First link of the sign-in chain. On success it fills the hub, prepares settings, folder and
// database, and asks for the groups. The state stays 1 and no success is announced yet; that waits
// for the friend list.
int CommMgr::OnLogined(int nResult, StructFriendInfo* pMyInfo)
{
    return OnGuiThread([&] {
        const int state = SharedState();
        // An answer that no sign-in is waiting for, such as one arriving after a sign-out, is
        // refused, and what is left of a session is cleared.
        if (state != 1) {
            // A failure reported while signed in is the layer losing its
            // service channel: the session is over, as for its loss reports.
            if (nResult != 0 && (state == 2 || state == 3))
                return LoseLogin(kLossServiceChannel);
            slot_DoLogout();
            return -1;
        }
        const StructFriendInfo record = pMyInfo ? *pMyInfo : StructFriendInfo();
        if (nResult != 0) {
            emit signal_OnLogined(nResult, record);
            slot_DoLogout();
            return -1;
        }
        // The hub comes first, because InitUserSettings, the folder and the database path below
        // all read the account name from it.
        CurrentUserInfo* hub = Hub();
        hub->SetUserInfo(record);
        hub->SetAccount(m_account);
        hub->SetPassword(m_password);
        hub->SetPresence(m_loginState);

        GlobalSettings* settings = Pentagon::GetGlobalSettings();
        settings->SetValue(m_account, m_account);
        InitUserSettings();
        if (!AccountFolder::Ensure(hub->GetAccount()))
            WriteCommonLog(nullptr, 1000, u"CommMgr: account folder cannot be made");
        // Opened after the folder exists, since the file lies in it, and before the models, which
        // need the connection.
        OpenUserDatabase();
        Pentagon::GetSqlModels()->CreateModels();
        getGroupList(0);
        return 0;
    });
}

// Second link of the chain. Accepted in state 1 only, so a group list arriving after sign-in is
// refused. A failure ends the whole sign-in.
int CommMgr::OnGetGroupList(int nDiffFlag, int nResult, CGroupInfoArray* pArrayGroupInfo)
{
    return OnGuiThread([&] {
        if (SharedState() != 1)
            return -1;
        if (nResult != 0)
            return LoginFailureExit(nResult, StructFriendInfo());
        // A null array counts as an account without groups, so the chain goes on to the friend
        // list.
        CGroupInfoArray empty;
        CGroupInfoArray& groups = pArrayGroupInfo ? *pArrayGroupInfo : empty;
        emit signal_OnGetGroupList(nDiffFlag, nResult, groups);
        for (const StructGroupInfo& group : groups)
            Hub()->AddGroup(group);
        getFriendList(0);
        return 0;
    });
}

// Last link of the chain: stores the friends, moves the state from 1 to 2, announces the sign-in
// and then sends the follow-up requests. Like the group list it is accepted in state 1 only, so it
// cannot announce a sign-in twice.
int CommMgr::OnGetFriendList(int nDiffFlag, int nResult, CFriendInfoArray* pArrayFriendInfo)
{
    return OnGuiThread([&] {
        if (SharedState() != 1)
            return -1;
        if (nResult != 0)
            return LoginFailureExit(nResult, StructFriendInfo());
        CFriendInfoArray empty;
        CFriendInfoArray& friends = pArrayFriendInfo ? *pArrayFriendInfo : empty;
        for (const StructFriendInfo& info : friends)
            Hub()->AddFriend(info);
        // The chat history window's group pages list the friends from the
        // account's database.
        UserDatabase::StoreFriends(Hub()->GetFriendList());
        emit signal_OnGetFriendList(nDiffFlag, nResult, friends);
        StructFriendInfo own;
        Hub()->GetUserInfo(own);
        // Signed in before anyone hears of it: the managers read the state
        // when they take the news (the dial page its remembered numbers).
        SetSharedState(2);
        emit signal_OnLogined(nResult, own);

        // These come after the state change: refreshAccountBalance sends nothing before state 2,
        // and the answers to several of the others are refused unless signed in.
        setMyStatus(m_loginState);
        slot_QueryPersonalUrl(0);
        slot_GetUserPrivacy(-1, *Hub()->GetGlobalId());
        getServiceCenter(0);
        getPhoneBook(0);
        StartOfflineMessages();
        getSystemBroadcast(0);
        StartVerifyMessages();
        refreshAccountBalance(0);
        return 0;
    });
}

// Needs a finished sign-in, unlike the group and friend lists. A failed answer still ends the
// session, through the same exit as a failed sign-in.
int CommMgr::OnGetServiceCenter(int nDiffFlag, int nResult, CFriendInfoArray* pArray)
{
    return OnGuiThread([&] {
        if (!LoggedIn())
            return -1;
        if (nResult != 0)
            return LoginFailureExit(nResult, StructFriendInfo());
        CFriendInfoArray centres = pArray ? *pArray : CFriendInfoArray();
        for (const StructFriendInfo& info : centres) {
            // The hub files each centre as a friend in group 1. The signal carries the records as
            // they came, so the group index is changed on a copy.
            StructFriendInfo filed = info;
            filed.nGroupIndex = 1;
            Hub()->AddFriend(filed);
        }
        UserDatabase::StoreFriends(Hub()->GetFriendList());
        emit signal_OnGetServiceCenter(nDiffFlag, nResult, centres);
        return 0;
    });
}

// The friends are stored before the reload, because the chat contact pages list them from the
// database and would otherwise show the old set.
void CommMgr::ReloadChatContacts()
{
    UserDatabase::StoreFriends(Hub()->GetFriendList());
    m_notices->ReloadChatContacts();
}

int CommMgr::OnLogoutByError(int nReason)
{
    return OnGuiThread([&] { return LoseLogin(nReason); });
}

// Common end for a lost session, reached from OnLogoutByError and from a failure reported to
// OnLogined while signed in. What the user sees depends on the reason: a message for network or
// server, a new sign-in for the service channel, and nothing more for other values.
int CommMgr::LoseLogin(int reason)
{
    // Sent before the cleanup, so listeners still find the session's state and database. The code
    // is -900 whatever the reason. The relogin signal below comes after the cleanup, when the
    // state is 0 again.
    emit signal_LogoutByError(-900);
    slot_DoLogout();
    SetSharedState(0);
    if (reason == kLossNetwork)
        m_notices->ShowMessage(m_logoutMsgNetwork);
    else if (reason == kLossServer)
        m_notices->ShowMessage(m_logoutMsgServer);
    else if (reason == kLossServiceChannel)
        emit signal_StartReloginProcess();
    return 0;
}

// ---------------------------------------------------------------- store

int CommMgr::InitUserSettings()
{
    Pentagon::GetGlobalSettings()->SeedAccountSettings(Hub()->GetAccount());
    return 0;
}

bool CommMgr::OpenUserDatabase()
{
    const QString path = AccountFolder::FilePath(Hub()->GetAccount(), QStringLiteral("msg"));
    if (path.isEmpty())
        return false;
    return UserDatabase::Open(path);
}

void CommMgr::CreateBaseTables()
{
    UserDatabase::CreateBaseTables();
}

void CommMgr::CreateMissingTables()
{
    UserDatabase::CreateMissingTables();
}

void CommMgr::CloseUserDatabase()
{
    UserDatabase::Close();
}

QString CommMgr::BroadcastPath() const
{
    return AccountFolder::FilePath(Hub()->GetAccount(), QStringLiteral("SysBroadcast.xml"));
}

QStringList CommMgr::loadSysBroadcasts()
{
    const QString path = BroadcastPath();
    if (path.isEmpty())
        return {};
    SysBroadcastFile file(path);
    return file.Load();
}

// The importer works on the default database connection, so the account's database has to be open
// first. The result is the number of messages, or -1.
int CommMgr::ImportXmlHistory()
{
    const QString folder = AccountFolder::Path(Hub()->GetAccount());
    if (folder.isEmpty() || !UserDatabase::IsOpen())
        return -1;
    return ChatRecordImporter::Import(folder);
}

// Shows a broadcast once per account: texts already in the account's broadcast file are refused,
// also at later sign-ins.
int CommMgr::OnGetSystemBroadcast(int, int, LPCTSTR lpszText)
{
    return OnGuiThread([&] {
        if (!LoggedIn())
            return -1;
        const QString text = platform::FromWide(lpszText);
        // The spaces are removed from a copy, just for this test; the text shown and stored keeps
        // them.
        if (QString(text).remove(QLatin1Char(' ')).isEmpty())
            return -1;
        const QString path = BroadcastPath();
        if (path.isEmpty())
            return -1;
        SysBroadcastFile file(path);
        if (file.Load().contains(text, Qt::CaseSensitive))
            return -1;
        // Shown before it is stored, so a file that cannot be written makes the answer -1 but does
        // not hide the message.
        m_notices->ShowBroadcast(text);
        return file.Append(text) ? 0 : -1;
    });
}

// ---------------------------------------------------------------- payloads

QByteArray CommMgr::BuildNewGroupPayload(const QString& name)
{
    // 55 is the 4-byte length plus the 51-byte limit of the name.
    CByteStream out(55, true);
    if (!WriteLengthText(out, name, 51))
        return {};
    return Finish(out);
}

QByteArray CommMgr::BuildRenameGroupPayload(int groupIndex, const QString& name)
{
    // 59 is the 4-byte group index, the 4-byte length and the 51-byte limit of the name.
    CByteStream out(59, true);
    out.WriteDWORD(DWORD(groupIndex));
    if (!WriteLengthText(out, name, 51))
        return {};
    return Finish(out);
}

QByteArray CommMgr::BuildPhonePayload(const QString& phoneName, const QString& phoneNumber,
                                      const QString& countryKey, const QString& countryCode)
{
    // The four limits 51, 99, 64 and 32 make 246; four lengths of 4 bytes and the closing zero
    // value add 20, giving 266. A changed limit in AppendPhoneFields has to be carried over here
    // and to the update payload.
    CByteStream out(266, true);
    if (!AppendPhoneFields(out, phoneName, phoneNumber, countryKey, countryCode))
        return {};
    return Finish(out);
}

QByteArray CommMgr::BuildUpdatePhonePayload(int index, const QString& phoneName, const QString& phoneNumber,
                                            const QString& countryKey, const QString& countryCode)
{
    // The 266 bytes of the phone fields plus 4 for the index in front of them.
    CByteStream out(270, true);
    out.WriteDWORD(DWORD(index));
    if (!AppendPhoneFields(out, phoneName, phoneNumber, countryKey, countryCode))
        return {};
    return Finish(out);
}

// ---------------------------------------------------------------- requests

void CommMgr::setMyStatus(int presence)
{
    // Without a logic layer the request is dropped silently, as in the other request methods here;
    // the caller gets no sign of it.
    if (m_callObject)
        m_callObject->SetMyStatus(presence);
}

void CommMgr::refreshAccountBalance(int nDiffFlag)
{
    // Unlike the other requests, this one also needs a finished sign-in.
    if (m_callObject && LoggedIn())
        m_callObject->CheckBalance(nDiffFlag);
}

int CommMgr::getGroupList(int nDiffFlag)
{
    if (m_callObject)
        m_callObject->GetGroupList(nDiffFlag);
    return 0;
}

int CommMgr::getFriendList(int nDiffFlag)
{
    if (m_callObject)
        m_callObject->GetFriendList(nDiffFlag);
    return 0;
}

int CommMgr::getServiceCenter(int nDiffFlag)
{
    if (m_callObject)
        m_callObject->GetServiceCenter(nDiffFlag);
    return 0;
}

void CommMgr::getPhoneBook(int nDiffFlag)
{
    if (m_callObject)
        m_callObject->GetPhoneBook(nDiffFlag);
}

void CommMgr::getOfflineMsg(int nDiffFlag)
{
    if (m_callObject)
        m_callObject->GetOfflineMsg(nDiffFlag);
}

// Begins the first round of offline requests after sign-in. m_offlineAsking is true while a round
// runs, m_offlineAskAgain remembers that more messages came meanwhile, and m_offlineHeld marks a
// batch the chat manager has not kept. m_offlineRequests counts the requests of the round, this
// one included.
void CommMgr::StartOfflineMessages()
{
    ++m_offlineSignIn;
    m_offlineRequests = 1;
    m_offlineAsking = true;
    m_offlineAskAgain = false;
    m_offlineHeld = false;
    getOfflineMsg(0);
}

// Called when an answer is empty or failed. If a notice of new messages came during the round,
// another round starts at once; otherwise the asking rests until the next notice.
void CommMgr::OfflineMessagesEnded()
{
    if (!m_offlineAsking)
        return;
    m_offlineAsking = false;
    if (m_offlineAskAgain)
        AskOfflineAgain();
}

// Starts a new round unless one is running or a batch is held.
void CommMgr::AskOfflineAgain()
{
    if (m_offlineHeld || m_offlineAsking)
        return;
    // Set now and not in the timer, so a second notice arriving before the timer fires is only
    // remembered and no second request is queued.
    m_offlineAsking = true;
    m_offlineAskAgain = false;
    // Asked once the logic layer has finished with the answer being handed out.
    const int signIn = m_offlineSignIn;
    QTimer::singleShot(0, this, [this, signIn] {
        // The sign-in may have ended while the timer waited; the number also tells a newer sign-in
        // from the one that asked.
        if (signIn != m_offlineSignIn || !LoggedIn())
            return;
        m_offlineRequests = 1;
        getOfflineMsg(0);
    });
}

// Starts the fetching of verification messages left while offline. The count and the pending flag
// are reset here because a timer of an earlier sign-in may have left them set;
// OnRecvOfflineVerifyMsg carries the asking on.
void CommMgr::StartVerifyMessages()
{
    m_verifyRequests = 1;
    m_verifyAskPending = false;
    slot_GetVerifyIdentifyOfflineMsg(0);
}

// The chat manager's verdict on an offline batch drives the round: a kept batch leads to the next
// request, which confirms it to the server, and a batch not kept stops the round. A count of 0
// means that no round has begun in this sign-in.
void CommMgr::slot_OfflineMsgKept(bool kept)
{
    if (!LoggedIn() || m_offlineRequests == 0)
        return;
    // A batch not kept is not confirmed (the next request would): it is
    // held until it is kept after all or the service says more wait, else
    // the server gives it again at the next sign-in.
    if (!kept) {
        m_offlineHeld = true;
        m_offlineAsking = false;
        return;
    }
    // A held batch kept now: the asking goes on from it.
    if (std::exchange(m_offlineHeld, false))
        m_offlineAsking = true;
    // Bounds one round, so a service that always has another batch cannot keep the client asking
    // without end.
    if (m_offlineRequests >= MaxOfflineRequests) {
        WriteCommonLog(nullptr, 1000, u"CommMgr: offline messages left for the next sign-in");
        m_offlineAsking = false;
        return;
    }
    // Asked once the logic layer has finished with the answer being handed out.
    const int signIn = m_offlineSignIn;
    QTimer::singleShot(0, this, [this, signIn] {
        if (signIn != m_offlineSignIn || !LoggedIn())
            return;
        // The count grows with the request really sent: it is 1 after StartOfflineMessages and 2
        // after the first kept batch.
        ++m_offlineRequests;
        getOfflineMsg(0);
    });
}

// Works together with OnRecvChatData, which sets m_arrival just before its signal and reads it
// straight after. The slot therefore has to be called while that signal is being delivered; a
// later call finds the record reset. Flag and sender have to match, so a verdict on another
// message is not taken for this one.
void CommMgr::slot_RecvChatDataKept(int nDiffFlag, LOGICGLOBALID sender, bool kept)
{
    if (nDiffFlag == m_arrival.nDiffFlag && sender == m_arrival.sender)
        m_arrival.kept = kept;
}

void CommMgr::getSystemBroadcast(int nDiffFlag)
{
    if (m_callObject)
        m_callObject->GetSystemBroadcast(nDiffFlag);
}

void CommMgr::slot_CreateAudioSession()
{
    if (m_callObject)
        m_callObject->CreateAudioSession();
}

void CommMgr::slot_JoinAudioSession(LPCTSTR lpszSvrAddr, unsigned short nSvrPort, LOGICSESSIONID sessionId,
                                    IAudioSessionCallback* pCallback)
{
    WriteCommonLog(nullptr, 1000,
                   u"Tharn --- JoinAudioSession, lpszSvrAddr=%s, nSvrPort=%d, LogicSessionID(%d,%d,%d,%d)",
                   lpszSvrAddr ? lpszSvrAddr : u"", int(nSvrPort), int(sessionId.nID[0]), int(sessionId.nID[1]),
                   int(sessionId.nID[2]), int(sessionId.nID[3]));
    if (m_callObject)
        m_callObject->JoinAudioSession(lpszSvrAddr, nSvrPort, sessionId, pCallback);
}

void CommMgr::slot_LeaveAudioSession()
{
    if (m_callObject)
        m_callObject->LeaveAudioSession();
}

void CommMgr::slot_SendChatDataToCertainUser(int nDiffFlag, LPBYTE lpData, DWORD dwDataSize,
                                             LOGICGLOBALID receiver)
{
    qDebug() << "Send chat data to certain user, global id=" << receiver.nUnitID;
    WriteCommonLog(nullptr, 1000, u"Send chat data to certain user, nDiffFlag=%d", nDiffFlag);
    if (m_callObject)
        m_callObject->SendChatDataToCertainUser(nDiffFlag, lpData, dwDataSize, receiver);
}

void CommMgr::slot_SaveOfflineMsg(int nDiffFlag, int nChatID, CLogicGlobalIDArray receivers, LPCTSTR lpszTime,
                                  LOGICGLOBALID unused, LOGICGLOBALID globalID, LPCTSTR lpszText)
{
    if (m_callObject)
        m_callObject->SaveOfflineMsg(nDiffFlag, nChatID, receivers, lpszTime, unused, globalID, lpszText);
}

void CommMgr::slot_GetCertainUserInfo_byGlobalID(int nDiffFlag, LOGICGLOBALID id)
{
    if (m_callObject)
        m_callObject->GetCertainUserInfoByGlobalID(nDiffFlag, id);
}

void CommMgr::slot_UpdateProfile(int nDiffFlag, LPBYTE lpData, DWORD dwDataSize, StructFriendInfo& profile)
{
    // Kept until OnModifiedMyInfo reports the result, since that callback brings no profile data.
    // A second update sent before the answer replaces the first one here.
    m_pendingProfile = profile;
    if (m_callObject)
        m_callObject->UpdateProfile(nDiffFlag, lpData, dwDataSize, profile);
}

void CommMgr::slot_UpdatePasswd(int nDiffFlag, LPCTSTR lpszOldPasswd, LPCTSTR lpszNewPasswd)
{
    if (m_callObject)
        m_callObject->UpdatePasswd(nDiffFlag, lpszOldPasswd, lpszNewPasswd);
}

void CommMgr::slot_RemoveCertainFriend(int nDiffFlag, LOGICGLOBALID id)
{
    if (m_callObject)
        m_callObject->RemoveCertainFriend(nDiffFlag, id);
}

void CommMgr::slot_AddContact(int nDiffFlag, LOGICGLOBALID id)
{
    if (m_callObject)
        m_callObject->AddContact(nDiffFlag, id);
}

void CommMgr::slot_ChangeUserGroup(int a, int b, LOGICGLOBALID id)
{
    if (m_callObject)
        m_callObject->ChangeUserGroup(0, a, b, id);
}

void CommMgr::slot_CreateNewGroup(QString name)
{
    const QByteArray payload = BuildNewGroupPayload(name);
    // Empty means the name did not fit. An empty name is not caught here: its payload is the four
    // bytes of a zero length.
    if (payload.isEmpty()) {
        WriteCommonLog(nullptr, 1000, u"CommMgr: group name too long, not sent");
        return;
    }
    if (m_callObject)
        m_callObject->CreateNewGroup(0, reinterpret_cast<const BYTE*>(payload.constData()), DWORD(payload.size()));
}

void CommMgr::slot_DelGroup(int groupIndex)
{
    if (m_callObject)
        m_callObject->DelGroup(0, groupIndex);
}

void CommMgr::slot_RenameGroup(int groupIndex, QString name)
{
    const QByteArray payload = BuildRenameGroupPayload(groupIndex, name);
    if (payload.isEmpty()) {
        WriteCommonLog(nullptr, 1000, u"CommMgr: group name too long, not sent");
        return;
    }
    if (m_callObject)
        m_callObject->RenameGroup(0, reinterpret_cast<const BYTE*>(payload.constData()), DWORD(payload.size()));
}

void CommMgr::slot_AdvancedSearch(int nDiffFlag, LPBYTE lpData, DWORD dwDataSize)
{
    if (m_callObject)
        m_callObject->AdvancedSearch(nDiffFlag, lpData, dwDataSize);
}

// Stamps the message with the local time of this computer and the user's own id from the hub, so
// the caller gives only receiver, text and kind.
void CommMgr::slot_SendVerifyIdentifyOfflineMsg(int nDiffFlag, LOGICGLOBALID receiver, LPCTSTR lpszText, int kind)
{
    StructFriendInfo own;
    Hub()->GetUserInfo(own);
    WCHAR time[kTimeUnits] = {};
    platform::ToWide(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), time);
    if (m_callObject)
        m_callObject->SendVerifyIdentifyOfflineMsg(nDiffFlag, time, own.globalID, receiver, lpszText, kind);
}

void CommMgr::slot_GetVerifyIdentifyOfflineMsg(int nDiffFlag)
{
    if (m_callObject)
        m_callObject->GetVerifyIdentifyOfflineMsg(nDiffFlag);
}

void CommMgr::slot_SetUserPrivacy(int nDiffFlag, int nInfoVisibility, int nVerifyIdentity)
{
    if (m_callObject)
        m_callObject->SetUserPrivacy(nDiffFlag, nInfoVisibility, nVerifyIdentity);
}

void CommMgr::slot_GetUserPrivacy(int nDiffFlag, LOGICGLOBALID id)
{
    if (m_callObject)
        m_callObject->GetUserPrivacy(nDiffFlag, id);
}

void CommMgr::slot_CheckIsCertainUserContact(int nDiffFlag, LOGICGLOBALID id)
{
    if (m_callObject)
        m_callObject->CheckIsCertainUserContact(nDiffFlag, id);
}

void CommMgr::slot_QueryPersonalUrl(int nDiffFlag)
{
    if (m_callObject)
        m_callObject->QueryPersonalUrl(nDiffFlag);
}

void CommMgr::slot_AddPhoneNumber(QString phoneName, QString phoneNumber, QString countryKey, QString countryCode)
{
    const QByteArray payload = BuildPhonePayload(phoneName, phoneNumber, countryKey, countryCode);
    // One field over its limit refuses the whole entry; nothing is shortened to fit.
    if (payload.isEmpty()) {
        WriteCommonLog(nullptr, 1000, u"CommMgr: phone-book entry too long, not sent");
        return;
    }
    if (m_callObject)
        m_callObject->AddPhoneNumber(0, reinterpret_cast<const BYTE*>(payload.constData()), DWORD(payload.size()));
}

void CommMgr::slot_UpdateCertainNumberInfo(int index, QString phoneName, QString phoneNumber, QString countryKey,
                                           QString countryCode)
{
    const QByteArray payload = BuildUpdatePhonePayload(index, phoneName, phoneNumber, countryKey, countryCode);
    if (payload.isEmpty()) {
        WriteCommonLog(nullptr, 1000, u"CommMgr: phone-book entry too long, not sent");
        return;
    }
    if (m_callObject)
        m_callObject->UpdateCertainNumberInfo(0, reinterpret_cast<const BYTE*>(payload.constData()),
                                              DWORD(payload.size()));
}

void CommMgr::slot_DelPhoneNumber(int index)
{
    if (m_callObject)
        m_callObject->DelPhoneNumber(0, index);
}

void CommMgr::slot_RefreshPhoneBook()
{
    getPhoneBook(0);
}

void CommMgr::slot_SendCallRequest(int nDiffFlag, CLogicGlobalIDArray receivers, CParticipantsArray participants,
                                   LPCTSTR lpszSvrAddr, unsigned short nSvrPort, LOGICSESSIONID sessionId)
{
    // From here on the slots go to the peer layer and not to the logic layer's call object.
    // Without a peer layer they do nothing.
    if (m_peerLayer)
        m_peerLayer->SendCallRequest(nDiffFlag, receivers, participants, lpszSvrAddr, nSvrPort, sessionId);
}

void CommMgr::slot_ShowInputNowTip(LOGICGLOBALID receiver)
{
    if (m_peerLayer)
        m_peerLayer->ShowInputNowTip(receiver);
}

void CommMgr::slot_FlashScreen(LOGICGLOBALID receiver, int value)
{
    if (m_peerLayer)
        m_peerLayer->FlashScreen(receiver, value);
}

void CommMgr::slot_SendVerifyIdentifyMsg(int nDiffFlag, LOGICGLOBALID receiver, LPCTSTR lpszText, int kind)
{
    if (m_peerLayer)
        m_peerLayer->SendVerifyIdentifyMsg(nDiffFlag, receiver, lpszText, kind);
}

void CommMgr::slot_SendStartForwardVoiceMenu(CONCISEINFO peer)
{
    if (m_peerLayer)
        m_peerLayer->SendStartForwardVoiceMenu(peer);
}

void CommMgr::slot_SendAddParticipantsAnnouncement(CLogicGlobalIDArray receivers, CParticipantsArray participants)
{
    if (m_peerLayer)
        m_peerLayer->SendAddParticipantsAnnouncement(receivers, participants);
}

void CommMgr::slot_SendEndSessionAnnouncement(CLogicGlobalIDArray receivers)
{
    if (m_peerLayer)
        m_peerLayer->SendEndSessionAnnouncement(receivers);
}

void CommMgr::slot_SendKickOutCertainUserAnnouncement(LOGICGLOBALID receiver, LOGICGLOBALID kicked)
{
    if (m_peerLayer)
        m_peerLayer->SendKickOutCertainUserAnnouncement(receiver, kicked);
}

void CommMgr::slot_SendForwardStep(LOGICGLOBALID peer, int type, QString text)
{
    if (m_peerLayer)
        m_peerLayer->SendForwardStep(peer, type, text);
}

void CommMgr::slot_EndForwardDialogues()
{
    if (m_peerLayer)
        m_peerLayer->EndForwardDialogues();
}

// ---------------------------------------------------------------- callbacks

int CommMgr::OnRecvChatData(int nDiffFlag, BYTE* lpData, DWORD dwDataSize, LOGICGLOBALID sender, LPTSTR)
{
    return OnGuiThread([&] {
        if (!LoggedIn() || !lpData)
            return -1;
        // Reading order is the layout: chat id, login id and nickname as strings, five numbers,
        // the participant count and then the participants. The initiator is read only to step over
        // it. Reads are not checked one by one; IsOk is asked once after the count.
        CByteStream in(lpData, dwDataSize, true);
        DWORD chatId = 0, picture = 0, initiator = 0, cluster = 0, unitType = 0, unitId = 0, count = 0;
        in.ReadDWORD(chatId);
        const QString loginId = QString::fromUtf8(in.ReadRawString());
        const QString nickname = QString::fromUtf8(in.ReadRawString());
        in.ReadDWORD(picture).ReadDWORD(initiator).ReadDWORD(cluster).ReadDWORD(unitType).ReadDWORD(unitId);
        in.ReadDWORD(count);
        // An id takes 12 bytes, so 30 bytes left allow 2 participants. Dividing the rest, not
        // multiplying the count, keeps a huge count from overflowing. A name has to be shorter
        // than its field, to leave room for the terminator.
        if (!in.IsOk() || loginId.size() >= LOGIN_ID_LEN || nickname.size() >= NICKNAME_LEN
            || DWORD(count) > in.GetRemaining() / 12) {
            WriteCommonLog(nullptr, 1000, u"CommMgr: malformed chat header dropped");
            return -1;
        }
        CLogicGlobalIDArray participants;
        if (!ReadGlobalIdList(in, DWORD(count), participants))
            return -1;
        StructFriendInfo record;
        platform::ToWide(loginId, record.szLoginID);
        platform::ToWide(nickname, record.szNickName);
        record.nPictureIndex = int32_t(picture);
        record.globalID.nClusterId = int32_t(cluster);
        record.globalID.nUnitType = int32_t(unitType);
        record.globalID.nUnitID = int32_t(unitId);
        // A peer may only speak for itself: the header's sender must be the
        // one the message came from.
        if (!IsZeroId(sender) && sender != record.globalID) {
            WriteCommonLog(nullptr, 1000, u"CommMgr: chat with a foreign sender id dropped");
            return -1;
        }
        // Bytes read so far; what follows them is the message body, handed on without a copy. It
        // belongs to the logic layer, so a receiver that needs it after the signal has to copy it.
        const DWORD header = in.GetLength();
        // Answered as arrived only when the chat manager kept it.
        m_arrival = ChatArrival{nDiffFlag, record.globalID, false};
        emit signal_RecvChatData(nDiffFlag, lpData + header, dwDataSize - header, record, int(chatId),
                                 participants);
        const bool kept = m_arrival.kept;
        // Reset at once, so a late slot_RecvChatDataKept cannot mark the next message. The result
        // goes back to the logic layer: 0 for kept, -1 for not.
        m_arrival = ChatArrival();
        return kept ? 0 : -1;
    });
}

int CommMgr::OnRecvChatDataArriveResponse(int nDiffFlag, LOGICGLOBALID peer, LPTSTR lpszNickName)
{
    return OnGuiThread([&] {
        if (!LoggedIn())
            return -1;
        emit signal_OnRecvChatDataArriveResponse(nDiffFlag, peer, lpszNickName);
        return 0;
    });
}

int CommMgr::OnRecvData(LPBYTE lpData, DWORD dwDataSize, LOGICGLOBALID sender, LPTSTR lpszNickName)
{
    return OnGuiThread([&] {
        if (!m_peerLayer)
            return -1;
        return m_peerLayer->OnRecvData(lpData, dwDataSize, sender, lpszNickName);
    });
}

int CommMgr::OnRecvDataArriveResponse(int nDiffFlag, LOGICGLOBALID peer, LPTSTR lpszNickName)
{
    return OnGuiThread([&] {
        if (!LoggedIn())
            return -1;
        emit signal_OnRecvVerifyIdentifyResponse(nDiffFlag, peer, lpszNickName);
        return 0;
    });
}

int CommMgr::OnSendDataFailed(int nCode, int nDiffFlag)
{
    return OnGuiThread([&] {
        // The callback does not say what kind of data failed, so both signals are sent with the
        // same flag.
        emit signal_SendDataIncludeVerifyDataFailed(nCode, nDiffFlag);
        emit signal_SendDataIncludeChatDataFailed(nCode, nDiffFlag);
        return 0;
    });
}

int CommMgr::OnFriendStatusChanged(LOGICGLOBALID friendID, int nPresence)
{
    return OnGuiThread([&] {
        if (!LoggedIn())
            return -1;
        // A reported 0 becomes 1 before it is stored or sent on, so hub and listeners get the same
        // value and never 0.
        const int presence = nPresence == 0 ? 1 : nPresence;
        Hub()->SetFriendStatus(friendID.nUnitID, presence);
        emit signal_OnFriendStatusChanged(friendID, presence);
        return 0;
    });
}

int CommMgr::OnPeerNotice(LOGICGLOBALID, int nValue1, int)
{
    // Other notices are answered with 0 on the calling thread, without waiting for the GUI thread.
    if (nValue1 != serviceprotocol::PEER_NOTICE_MESSAGES_WAIT)
        return 0;
    return OnGuiThread([&] {
        // Messages were left with the service while this sign-in lasts (a
        // relayed one found no room): asked for now, or once the asking
        // under way ends (the server forgets a batch when asked again, so
        // two never run at once). A batch held, not kept yet, does not keep
        // them waiting for the next sign-in: the asking confirms it, and
        // what of it was shown stays shown.
        if (!LoggedIn())
            return -1;
        // With the hold lifted, a running round only notes the new messages; otherwise
        // AskOfflineAgain starts one, which it would refuse while a batch is held.
        m_offlineHeld = false;
        if (m_offlineAsking)
            m_offlineAskAgain = true;
        else
            AskOfflineAgain();
        return 0;
    });
}

int CommMgr::OnModifiedMyInfo(int nDiffFlag, int nResult)
{
    return OnGuiThread([&] {
        if (nResult != 0) {
            m_pendingProfile = StructFriendInfo();
            return -1;
        }
        // Success moves the profile kept by slot_UpdateProfile into the hub, before the signal, so
        // listeners reading the hub find the new data. A failure drops the kept profile.
        Hub()->SetUserInfo(m_pendingProfile);
        emit signal_OnModifiedMyInfo(nDiffFlag, nResult);
        return 0;
    });
}

int CommMgr::OnModifiedPassword(int nDiffFlag, int nResult)
{
    return OnGuiThread([&] {
        emit signal_OnModifiedPassword(nDiffFlag, nResult);
        return 0;
    });
}

int CommMgr::OnGetCertainUserInfoByGlobalID(int nDiffFlag, int nResult, StructFriendInfo* pInfo)
{
    return OnGuiThread([&] {
        if (nResult != 0 || !pInfo)
            return -1;
        StructFriendInfo record = *pInfo;
        // The flag tells which part of the client the answer is for: 0 and 1 contacts, 100, 102
        // and 103 the session, 101 the history; 200 is accepted without a signal, and all other
        // values go to the chat. A new request has to pick its flag to match.
        switch (nDiffFlag) {
        case 0:
        case 1:
            emit signal_OnGetCertainUserInfoByGlobalID_Contact(nDiffFlag, nResult, record);
            break;
        case 100:
        case 102:
        case 103:
            emit signal_OnGetCertainUserInfoByGlobalID_Session(nDiffFlag, nResult, record);
            break;
        case 101:
            emit signal_OnGetCertainUserInfoByGlobalID_History(nDiffFlag, nResult, record);
            break;
        case 200:
            break;
        default:
            emit signal_OnGetCertainUserInfoByGlobalID_Chat(nDiffFlag, nResult, record);
            break;
        }
        return 0;
    });
}

int CommMgr::OnSearchUserByLoginID(int, int, CFriendInfoArray*, int)
{
    return 0;
}

int CommMgr::OnGetCertainUserInfoByLoginID(int, int, StructFriendInfo*)
{
    return 0;
}

int CommMgr::OnAddNewFriend(int nDiffFlag, int nResult, StructFriendInfo* pInfo)
{
    return OnGuiThread([&] {
        if (nResult != 0 || !pInfo)
            return 0;
        const StructFriendInfo record = *pInfo;
        Hub()->AddFriend(record);
        emit signal_OnAddNewFriend(nDiffFlag, nResult, record);
        // A friend is no longer a stranger, so that entry goes first and the reload after it shows
        // the final lists.
        UserDatabase::DeleteStranger(record.globalID.nUnitType, record.globalID.nClusterId, record.globalID.nUnitID);
        ReloadChatContacts();
        return 0;
    });
}

int CommMgr::OnRemoveCertainFriend(int nDiffFlag, int nResult, LOGICGLOBALID friendID, LPCTSTR lpszLoginID)
{
    return OnGuiThread([&] {
        // Only a success changes hub and database, but the signal goes out either way with the
        // result. The history is deleted by login id, while the hub knows the friend by unit id.
        if (nResult == 0) {
            Hub()->RemoveFriend(friendID.nUnitID);
            UserDatabase::DeleteChatHistoryWith(platform::FromWide(lpszLoginID));
            ReloadChatContacts();
        }
        emit signal_OnRemoveCertainFriend(nDiffFlag, nResult, friendID);
        return 0;
    });
}

int CommMgr::OnAudioSessionCreated(int nResult, LPTSTR lpszSvrAddr, unsigned short nSvrPort,
                                   LOGICSESSIONID LogicSessionID)
{
    return OnGuiThread([&] {
        WriteCommonLog(nullptr, 1000, u"Tharn --- OnAudioSessionCreated, nResult=%d", nResult);
        emit signal_OnAudioSessionCreated(nResult, lpszSvrAddr, nSvrPort, LogicSessionID);
        return 0;
    });
}

int CommMgr::OnAudioSessionJoined(int nResult, LOGICSESSIONID LogicSessionID,
                                  IAudioSessionCallObject* pAudioSessionCallObject)
{
    return OnGuiThread([&] {
        WriteCommonLog(nullptr, 1000, u"Tharn --- OnAudioSessionJoined, nResult=%d", nResult);
        emit signal_OnAudioSessionJoined(nResult, LogicSessionID, pAudioSessionCallObject);
        return 0;
    });
}

int CommMgr::OnAudioSessionError(int nError)
{
    return OnGuiThread([&] {
        // The error counts in states 2 and 3 only; while signed out or signing in it is refused
        // with -1.
        const int state = SharedState();
        if (state == 2) {
            m_notices->ShowMessage(m_joinFailedMsg);
            emit signal_AudioSessionError(nError);
            return 0;
        }
        // In a session the session manager ends the broken session itself;
        // no box over the session window.
        if (state == 3) {
            emit signal_AudioSessionError(nError);
            return 0;
        }
        return -1;
    });
}

int CommMgr::OnCheckBalance(int nDiffFlag, int nResult, int nCurBalance, int nPrice)
{
    return OnGuiThread([&] {
        if (!LoggedIn())
            return -1;
        emit signal_OnCheckBalance(nDiffFlag, nResult, nCurBalance, nPrice);
        return 0;
    });
}

int CommMgr::OnCreateCustomGroup(int nDiffFlag, int nResult, int nGroupIndex, LPCTSTR lpszName)
{
    return OnGuiThread([&] {
        // Sent for failures too, and before the hub knows the group: a listener that looks the new
        // index up in the hub during the signal does not find it yet.
        emit signal_OnCreateCustomGroup(nDiffFlag, nResult, nGroupIndex);
        if (nResult == 0) {
            StructGroupInfo group;
            group.nGroupIndex = nGroupIndex;
            platform::WideCopy(group.szGroupName, GROUP_NAME_LEN, lpszName);
            Hub()->AddGroup(group);
            ReloadChatContacts();
        }
        return 0;
    });
}

int CommMgr::OnRenameGroup(int, int nResult, int nGroupIndex, LPCTSTR lpszName)
{
    return OnGuiThread([&] {
        // No signal here: the new name reaches the windows through the hub and the chat contact
        // reload. A failure changes nothing.
        if (nResult == 0) {
            StructGroupInfo group;
            group.nGroupIndex = nGroupIndex;
            platform::WideCopy(group.szGroupName, GROUP_NAME_LEN, lpszName);
            Hub()->UpdateGroup(group);
            ReloadChatContacts();
        }
        return 0;
    });
}

int CommMgr::OnDelGroup(int, int nResult, int nGroupIndex)
{
    return OnGuiThread([&] {
        if (nResult == 0) {
            Hub()->RemoveGroup(nGroupIndex);
            ReloadChatContacts();
        }
        return 0;
    });
}

int CommMgr::OnChangeUserGroup(int, int nResult, LOGICGLOBALID* pFriendID, int, int nNewGroupIndex)
{
    return OnGuiThread([&] {
        if (nResult == 0 && pFriendID) {
            // Works on a copy of the hub's record with just the group index replaced, so the
            // friend's other data is kept. The reload then stores the new grouping.
            StructFriendInfo record = Hub()->GetFriendInfo(pFriendID->nUnitID);
            // A friend the map does not know stays unknown.
            if (record.globalID.nUnitID == 0)
                return 0;
            record.nGroupIndex = nNewGroupIndex;
            Hub()->UpdateFriend(record);
            ReloadChatContacts();
        }
        return 0;
    });
}

int CommMgr::OnQueryCertainUser(int, int, int)
{
    return 0;
}

int CommMgr::OnAdvancedSearch(int nDiffFlag, int nResult, CFriendInfoArray* pArray, int nCount)
{
    return OnGuiThread([&] {
        // Stands in for a null array, so listeners always get a list, perhaps an empty one.
        CFriendInfoArray empty;
        emit signal_OnAdvancedSearch(nDiffFlag, nResult, pArray ? *pArray : empty, nCount);
        return 0;
    });
}

int CommMgr::OnGetPhonebook(int nDiffFlag, int nResult, CPhoneBookItemArray* pArray)
{
    return OnGuiThread([&] {
        if (!LoggedIn())
            return -1;
        emit signal_OnGetPhonebook(nDiffFlag, nResult, pArray ? *pArray : CPhoneBookItemArray());
        return 0;
    });
}

int CommMgr::OnAddPhoneNumber(int nDiffFlag, int nResult, int nValue)
{
    return OnGuiThread([&] {
        emit signal_OnAddPhoneNumber(nDiffFlag, nResult, nValue);
        return 0;
    });
}

int CommMgr::OnDelPhoneNumber(int, int)
{
    return 0;
}

int CommMgr::OnUpdateCertainNumberInfo(int, int)
{
    return 0;
}

int CommMgr::OnRecvOfflineMsg(int nDiffFlag, int nResult, int nChatID, CLogicGlobalIDArray* pReceivers,
                              LPCTSTR lpszTime, LOGICGLOBALID sender, LPCTSTR lpszText, int nCount)
{
    return OnGuiThread([&] {
        // An empty answer (nothing held, no receivers) passes too: it tells
        // the chat manager that no earlier batch can come again.
        const bool empty = nResult == 0 && nCount == 0;
        // A failed or empty answer ends the round. An answer with messages, say result 0 and count
        // 3, leaves it running: slot_OfflineMsgKept then decides on the next request. The round is
        // ended before the signal goes out.
        if (LoggedIn() && (nResult != 0 || empty))
            OfflineMessagesEnded();
        if (!LoggedIn() || !pReceivers || (pReceivers->GetSize() == 0 && !empty))
            return -1;
        // Copied, so the id stays as it is while the listeners run. A unit id of 0 means the
        // user's own record is not there yet.
        const LOGICGLOBALID own = *Hub()->GetGlobalId();
        if (own.nUnitID == 0)
            return -1;
        emit signal_RecvOfflineMsg(nDiffFlag, nResult, nChatID, *pReceivers, lpszTime, sender, own, lpszText, nCount);
        return 0;
    });
}

int CommMgr::OnSaveOfflineMsg(int nDiffFlag, int nResult)
{
    return OnGuiThread([&] {
        emit signal_OnSaveOfflineMsg(nDiffFlag, nResult);
        return 0;
    });
}

int CommMgr::OnQueryPersonalUrl(int, int, LPCTSTR lpszDomainName)
{
    return OnGuiThread([&] {
        Hub()->SetWebBaseUrl(platform::FromWide(lpszDomainName));
        return 0;
    });
}

int CommMgr::OnSetPrivacy(int nDiffFlag, int nResult)
{
    return OnGuiThread([&] {
        emit signal_OnSetPrivacy(nDiffFlag, nResult);
        return 0;
    });
}

int CommMgr::OnGetPrivacy(int nDiffFlag, int nResult, LOGICGLOBALID user, int nInfoVisibility, int nVerifyIdentity)
{
    return OnGuiThread([&] {
        // The hub keeps only the user's own setting; answers about other users go to the listeners
        // alone.
        if (user.nUnitID == Hub()->GetGlobalId()->nUnitID)
            Hub()->SetPrivacy(nVerifyIdentity);
        emit signal_OnGetPrivacy(nDiffFlag, nResult, user, nInfoVisibility, nVerifyIdentity);
        return 0;
    });
}

int CommMgr::OnSendOfflineVerifyMsg(int nDiffFlag, int nResult)
{
    return OnGuiThread([&] {
        emit signal_OnSendOfflineVerifyMsg(nDiffFlag, nResult);
        return 0;
    });
}

int CommMgr::OnRecvOfflineVerifyMsg(int nDiffFlag, int nResult, LPCTSTR lpszTime, StructFriendInfo* pSender,
                                    LPCTSTR lpszText, int nValue)
{
    return OnGuiThread([&] {
        if (!LoggedIn() || Hub()->GetGlobalId()->nUnitID == 0 || !pSender)
            return -1;
        emit signal_RecvOfflineVerifyMsg(nDiffFlag, nResult, lpszTime, *pSender, lpszText, nValue);
        // The server forgets an answer's messages when the same sign-in asks
        // again: asked until an answer brings none, once the whole answer
        // has been handed out.
        if (nResult == 0 && !m_verifyAskPending && m_verifyRequests > 0 && m_verifyRequests < MaxVerifyRequests) {
            // One answer can bring several messages, each with its own callback. The flag lets the
            // first of them queue the next request and the others pass: three messages lead to one
            // request.
            m_verifyAskPending = true;
            const int signIn = m_offlineSignIn;
            QTimer::singleShot(0, this, [this, signIn] {
                // Cleared before the checks, so a timer that ends without asking does not block
                // later ones.
                m_verifyAskPending = false;
                if (signIn != m_offlineSignIn || !LoggedIn())
                    return;
                ++m_verifyRequests;
                slot_GetVerifyIdentifyOfflineMsg(0);
            });
        }
        return 0;
    });
}

int CommMgr::OnCheckIsCertainUserContact(int nDiffFlag, int nResult, LOGICGLOBALID user, int nInfoVisibility,
                                         int nVerifyIdentity, int nExist)
{
    return OnGuiThread([&] {
        if (nResult != 0)
            return -1;
        emit signal_OnCheckIsCertainUserContact(nDiffFlag, nResult, user, nInfoVisibility, nVerifyIdentity, nExist);
        return 0;
    });
}
