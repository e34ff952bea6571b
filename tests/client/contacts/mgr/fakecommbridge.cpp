/*
 * Stands in for the communication bridge: it sends the page the answers a service would give and
 * records what the page asks for instead of sending it. wire() joins both directions from two
 * tables, after which requests from the page land in one list through the slots, and take() draws
 * them out by name. Tests emit answer signals directly or use runLoginChain() and answerAdd(),
 * which also update the shared current user the page reads from. That user has to be signed in
 * before the login chain runs.
 */
#include "tests/client/contacts/mgr/fakecommbridge.h"

#include "client/contacts/contactmgr.h"
#include "client/shell/pentagon.h"
#include "platform/wintext.h"

namespace {

// One connection by signature text. Qt matches these strings at run time, so a misspelt or changed
// signature still compiles and shows up merely as a warning and a signal that never arrives.
struct Wire
{
    const char* signal;
    const char* slot;
};

// The main window's connections between the bridge and the contact page.
const Wire kAnswers[] = {
    {SIGNAL(signal_OnLogined(int,StructFriendInfo)), SLOT(slot_OnLogined(int,StructFriendInfo))},
    {SIGNAL(signal_OnGetGroupList(int,int,CGroupInfoArray&)), SLOT(slot_OnGetGroupList(int,int,CGroupInfoArray&))},
    {SIGNAL(signal_OnGetFriendList(int,int,CFriendInfoArray&)),
     SLOT(slot_OnGetFriendList(int,int,CFriendInfoArray&))},
    {SIGNAL(signal_OnGetServiceCenter(int,int,CFriendInfoArray&)),
     SLOT(slot_OnGetServiceCenter(int,int,CFriendInfoArray&))},
    {SIGNAL(signal_OnRecvVerifyIdentifyRequest(StructFriendInfo,QString,int)),
     SLOT(slot_OnRecvVerifyIdentifyRequest(StructFriendInfo,QString,int))},
    {SIGNAL(signal_OnSendOfflineVerifyMsg(int,int)), SLOT(slot_OnSendOfflineVerifyMsg(int,int))},
    {SIGNAL(signal_OnRecvVerifyIdentifyResponse(int,LOGICGLOBALID,LPTSTR)),
     SLOT(slot_OnRecvVerifyIdentifyResponse(int,LOGICGLOBALID,LPTSTR))},
    {SIGNAL(signal_RecvOfflineVerifyMsg(int,int,LPCTSTR,StructFriendInfo,LPCTSTR,int)),
     SLOT(slot_RecvOfflineVerifyMsg(int,int,LPCTSTR,StructFriendInfo,LPCTSTR,int))},
    {SIGNAL(signal_OnGetPrivacy(int,int,LOGICGLOBALID,int,int)),
     SLOT(slot_OnGetPrivacy(int,int,LOGICGLOBALID,int,int))},
    {SIGNAL(signal_SendDataIncludeVerifyDataFailed(int,int)), SLOT(slot_SendDataIncludeVerifyDataFailed(int,int))},
    {SIGNAL(signal_OnRemoveCertainFriend(int,int,LOGICGLOBALID)),
     SLOT(slot_OnRemoveCertainFriend(int,int,LOGICGLOBALID))},
    {SIGNAL(signal_OnGetCertainUserInfoByGlobalID_Contact(int,int,StructFriendInfo&)),
     SLOT(slot_OnGetCertainUserInfoByGlobalID_Contact(int,int,StructFriendInfo&))},
    {SIGNAL(signal_OnFriendStatusChanged(LOGICGLOBALID,int)), SLOT(slot_OnFriendStatusChanged(LOGICGLOBALID,int))},
    {SIGNAL(signal_OnCreateCustomGroup(int,int,int)), SLOT(slot_OnCreateCustomGroup(int,int,int))},
    {SIGNAL(signal_OnAdvancedSearch(int,int,CFriendInfoArray&,int)),
     SLOT(slot_OnAdvancedSearch(int,int,CFriendInfoArray&,int))},
    {SIGNAL(signal_OnAddNewFriend(int,int,StructFriendInfo)), SLOT(slot_OnAddNewFriend(int,int,StructFriendInfo))},
    {SIGNAL(signal_OnCheckIsCertainUserContact(int,int,LOGICGLOBALID,int,int,int)),
     SLOT(slot_OnCheckIsCertainUserContact(int,int,LOGICGLOBALID,int,int,int))},
};

// Requests from the page, which wire() connects the other way round. A profile view is the one
// pair whose signal and slot names differ.
const Wire kRequests[] = {
    {SIGNAL(signal_RemoveCertainFriend(int,LOGICGLOBALID)), SLOT(slot_RemoveCertainFriend(int,LOGICGLOBALID))},
    {SIGNAL(signal_ViewProfile(int,LOGICGLOBALID)), SLOT(slot_GetCertainUserInfo_byGlobalID(int,LOGICGLOBALID))},
    {SIGNAL(signal_CreateNewGroup(QString)), SLOT(slot_CreateNewGroup(QString))},
    {SIGNAL(signal_DelGroup(int)), SLOT(slot_DelGroup(int))},
    {SIGNAL(signal_RenameGroup(int,QString)), SLOT(slot_RenameGroup(int,QString))},
    {SIGNAL(signal_AddContact(int,LOGICGLOBALID)), SLOT(slot_AddContact(int,LOGICGLOBALID))},
    {SIGNAL(signal_ChangeUserGroup(int,int,LOGICGLOBALID)), SLOT(slot_ChangeUserGroup(int,int,LOGICGLOBALID))},
    {SIGNAL(signal_SendVerifyIdentifyMsg(int,LOGICGLOBALID,LPCTSTR,int)),
     SLOT(slot_SendVerifyIdentifyMsg(int,LOGICGLOBALID,LPCTSTR,int))},
    {SIGNAL(signal_SendVerifyIdentifyOfflineMsg(int,LOGICGLOBALID,LPCTSTR,int)),
     SLOT(slot_SendVerifyIdentifyOfflineMsg(int,LOGICGLOBALID,LPCTSTR,int))},
    {SIGNAL(signal_GetUserPrivacy(int,LOGICGLOBALID)), SLOT(slot_GetUserPrivacy(int,LOGICGLOBALID))},
    {SIGNAL(signal_CheckIsCertainUserContact(int,LOGICGLOBALID)),
     SLOT(slot_CheckIsCertainUserContact(int,LOGICGLOBALID))},
};

} // namespace

FakeCommBridge::FakeCommBridge(QObject* parent)
    : QObject(parent)
{
}

// Call it once for a page: connecting a second time would deliver every signal twice and record
// each request twice. With both objects in one thread the slots run inside the emit, so a request
// is in the list as soon as the click that caused it returns.
void FakeCommBridge::wire(ContactMgr* page)
{
    for (const Wire& w : kAnswers)
        connect(this, w.signal, page, w.slot);
    for (const Wire& w : kRequests)
        connect(page, w.signal, this, w.slot);
}

// Plays a successful login in a fixed order: groups, friends, login result, service centres.
// Friends and centres enter the hub before their signal is sent, so the page can already look them
// up there, whereas groups are added after theirs. The lists are copied because the signals take
// them by non-const reference.
void FakeCommBridge::runLoginChain(const CGroupInfoArray& groups, const CFriendInfoArray& friends,
                                   const CFriendInfoArray& centres)
{
    CurrentUserInfo* hub = Pentagon::GetCurrentUser();
    CGroupInfoArray g = groups;
    emit signal_OnGetGroupList(0, 0, g);
    for (const StructGroupInfo& group : groups)
        hub->AddGroup(group);
    CFriendInfoArray f = friends;
    for (const StructFriendInfo& info : friends)
        hub->AddFriend(info);
    emit signal_OnGetFriendList(0, 0, f);
    StructFriendInfo own;
    // The login result carries the user already signed in at the hub, not one built here.
    hub->GetUserInfo(own);
    emit signal_OnLogined(0, own);
    CFriendInfoArray c = centres;
    // Taken by value, so the group index 1 is set on the hub's copy alone; the list sent to the
    // page keeps the index the caller gave.
    for (StructFriendInfo info : centres) {
        info.nGroupIndex = 1;
        hub->AddFriend(info);
    }
    emit signal_OnGetServiceCenter(0, 0, c);
}

// Answers an add with success. The hub learns of the friend first, so he already counts as one
// when the page handles the signal. No earlier request is required, which lets a test play an add
// made elsewhere.
void FakeCommBridge::answerAdd(const StructFriendInfo& info)
{
    Pentagon::GetCurrentUser()->AddFriend(info);
    emit signal_OnAddNewFriend(0, 0, info);
}

// Removes what it returns, in the order recorded, and leaves other names alone. A second call with
// the same name therefore gives just the requests made since, and an empty list means none were
// made.
QList<FakeCommBridge::Request> FakeCommBridge::take(const QString& name)
{
    QList<Request> found;
    for (auto it = requests.begin(); it != requests.end();) {
        if (it->name == name) {
            found.append(*it);
            // erase returns the position after the removed entry, so the iterator must not be
            // advanced again here.
            it = requests.erase(it);
        } else {
            ++it;
        }
    }
    return found;
}

// Common end of the request slots. It does not set from and to, which slot_ChangeUserGroup fills
// in afterwards.
void FakeCommBridge::record(const QString& name, int tag, const LOGICGLOBALID& id, const QString& text, int kind)
{
    Request r;
    r.name = name;
    r.tag = tag;
    r.id = id;
    r.text = text;
    r.kind = kind;
    requests.append(r);
}

void FakeCommBridge::slot_RemoveCertainFriend(int tag, LOGICGLOBALID id) { record("RemoveCertainFriend", tag, id); }
// Recorded under the name of the page's signal, not of this slot, so tests look for "ViewProfile".
void FakeCommBridge::slot_GetCertainUserInfo_byGlobalID(int tag, LOGICGLOBALID id) { record("ViewProfile", tag, id); }
void FakeCommBridge::slot_CreateNewGroup(QString name) { record("CreateNewGroup", 0, LOGICGLOBALID(), name); }
// Group requests have no person; the group index travels in the tag field and the id stays
// default.
void FakeCommBridge::slot_DelGroup(int index) { record("DelGroup", index, LOGICGLOBALID()); }

void FakeCommBridge::slot_RenameGroup(int index, QString name)
{
    record("RenameGroup", index, LOGICGLOBALID(), name);
}

void FakeCommBridge::slot_AddContact(int tag, LOGICGLOBALID id) { record("AddContact", tag, id); }

// The entry just appended is the last one, so the two group indexes can be added to it after
// recording.
void FakeCommBridge::slot_ChangeUserGroup(int from, int to, LOGICGLOBALID id)
{
    record("ChangeUserGroup", 0, id);
    requests.last().from = from;
    requests.last().to = to;
}

// The wide text is converted to a QString of its own, so the entry stays valid after the page
// releases its buffer. A null text is recorded as an empty string.
void FakeCommBridge::slot_SendVerifyIdentifyMsg(int tag, LOGICGLOBALID id, LPCTSTR text, int kind)
{
    record("SendVerifyIdentifyMsg", tag, id, text ? platform::FromWide(text) : QString(), kind);
}

void FakeCommBridge::slot_SendVerifyIdentifyOfflineMsg(int tag, LOGICGLOBALID id, LPCTSTR text, int kind)
{
    record("SendVerifyIdentifyOfflineMsg", tag, id, text ? platform::FromWide(text) : QString(), kind);
}

void FakeCommBridge::slot_GetUserPrivacy(int tag, LOGICGLOBALID id) { record("GetUserPrivacy", tag, id); }

void FakeCommBridge::slot_CheckIsCertainUserContact(int tag, LOGICGLOBALID id)
{
    record("CheckIsCertainUserContact", tag, id);
}
