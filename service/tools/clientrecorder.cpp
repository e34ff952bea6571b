/*
 * Turns the logic layer's callbacks into lines on stdout and then into calls of whichever
 * std::function hooks the driver has set. Requested lists and values end in Answer, which reports
 * them by name, while sign-in, chat and conference events have hooks of their own. The line is
 * printed and flushed before the hook runs, because a hook may end the program's wait. Apart from
 * the count of offline messages seen in the current answer, nothing is kept between callbacks.
 */
#include "service/tools/clientrecorder.h"

#include "interfaces/serviceprotocol.h"

#include "service/tools/resultwords.h"

#include <QString>

#include <cstdio>

namespace {

// The length is bounded by the capacity, so a fixed array filled to its last unit needs no
// terminator. The result is UTF-8, ready for printf.
std::string Text(const char16_t* text, size_t capacity)
{
    return QString::fromUtf16(text, qsizetype(platform::WideLengthBounded(text, capacity))).toStdString();
}

void PrintPerson(const char* kind, const StructFriendInfo& f, bool withGroup)
{
    // The strings made by Text are temporaries that live until the printf call ends, so their
    // c_str pointers hold just long enough. Keeping such a pointer in a variable first would leave
    // it dangling.
    std::printf("%s: %s \"%s\" id=%d/%d/%d", kind, Text(f.szLoginID, LOGIN_ID_LEN).c_str(),
        Text(f.szNickName, NICKNAME_LEN).c_str(), f.globalID.nUnitType, f.globalID.nClusterId, f.globalID.nUnitID);
    if (withGroup)
        std::printf(" group=%d", f.nGroupIndex);
    std::printf("\n");
}

// " (words)" after a code, when there are words for it.
std::string Words(const char* words)
{
    // Null and empty words both give an empty string, so callers can pass the result to %s without
    // asking first.
    return words && *words ? std::string(" (") + words + ")" : std::string();
}

} // namespace

// Shared ending of the named answers. It flushes for its callers, which is why they print without
// flushing themselves, and it reports failed results too, so the driver does not go on waiting for
// an answer that came with an error.
void ClientRecorder::Answer(const std::string& name, int nResult)
{
    std::fflush(stdout);
    if (onAnswer)
        onAnswer(name, nResult);
}

int ClientRecorder::OnLogined(int nResult, StructFriendInfo* pMyInfo)
{
    if (nResult == 0 && pMyInfo)
        PrintPerson("signed in", *pMyInfo, false);
    else
        std::printf("sign-in failed: %d%s\n", nResult, Words(resultwords::SignIn(nResult)).c_str());
    std::fflush(stdout);
    // The own id goes out before onLogined, because the driver's onLogined already uses it to ask
    // for its own privacy settings.
    if (nResult == 0 && pMyInfo && onOwnID)
        onOwnID(pMyInfo->globalID);
    if (onLogined)
        onLogined(nResult);
    return 0;
}

int ClientRecorder::OnLogoutByError(int nReason)
{
    std::printf("signed out: %d%s\n", nReason, Words(resultwords::SignedOut(nReason)).c_str());
    std::fflush(stdout);
    if (onLogout)
        onLogout(nReason);
    return 0;
}

int ClientRecorder::OnRecvChatData(int nDiffFlag, BYTE* lpData, DWORD dwDataSize, LOGICGLOBALID sender, LPTSTR)
{
    // The data comes with a length and need not end in a zero; a null pointer gives an empty text
    // whatever the size says. The printed line stops at a zero byte inside the text, while onChat
    // gets every byte.
    const std::string text(reinterpret_cast<const char*>(lpData), lpData ? dwDataSize : 0);
    std::printf("chat from %d: %s (tag %d)\n", sender.nUnitID, text.c_str(), nDiffFlag);
    std::fflush(stdout);
    if (onChat)
        onChat(sender, text);
    return 0;
}

int ClientRecorder::OnRecvChatDataArriveResponse(int nDiffFlag, LOGICGLOBALID peer, LPTSTR)
{
    std::printf("chat acknowledged by %d (tag %d)\n", peer.nUnitID, nDiffFlag);
    std::fflush(stdout);
    if (onChatArrived)
        onChatArrived(nDiffFlag);
    return 0;
}

int ClientRecorder::OnSendDataFailed(int nCode, int nDiffFlag)
{
    std::printf("send failed: %d (tag %d)%s\n", nCode, nDiffFlag, Words(resultwords::SendFailed(nCode)).c_str());
    std::fflush(stdout);
    if (onSendFailed)
        onSendFailed(nCode, nDiffFlag);
    return 0;
}

int ClientRecorder::OnPeerNotice(LOGICGLOBALID, int nValue1, int)
{
    // Other notices pass without a line or a hook.
    if (nValue1 != serviceprotocol::PEER_NOTICE_MESSAGES_WAIT)
        return 0;
    std::printf("messages wait\n");
    std::fflush(stdout);
    if (onMessagesWait)
        onMessagesWait();
    return 0;
}

int ClientRecorder::OnFriendStatusChanged(LOGICGLOBALID friendID, int nPresence)
{
    std::printf("presence of %d: %d\n", friendID.nUnitID, nPresence);
    std::fflush(stdout);
    return 0;
}

int ClientRecorder::OnAudioSessionCreated(int nResult, LPTSTR lpszSvrAddr, unsigned short nSvrPort, LOGICSESSIONID id)
{
    // A null address becomes an empty string, so both the line and the hook can use it whatever
    // the result was.
    const std::u16string address = lpszSvrAddr ? std::u16string(lpszSvrAddr) : std::u16string();
    std::printf("conference created: %d %s:%d:%u.%u.%u.%u\n", nResult, QString::fromStdU16String(address).toUtf8().constData(),
        int(nSvrPort), id.nID[0], id.nID[1], id.nID[2], id.nID[3]);
    std::fflush(stdout);
    if (onAudioCreated)
        onAudioCreated(nResult, address, nSvrPort, id);
    return 0;
}

int ClientRecorder::OnAudioSessionJoined(int nResult, LOGICSESSIONID, IAudioSessionCallObject* pSession)
{
    std::printf("conference joined: %d%s\n", nResult, Words(resultwords::Conference(nResult)).c_str());
    std::fflush(stdout);
    // The session pointer is handed on as it came, also with a failed result; the driver looks at
    // the result before keeping it.
    if (onAudioJoined)
        onAudioJoined(nResult, pSession);
    return 0;
}

int ClientRecorder::OnAudioSessionError(int nCode)
{
    std::printf("conference error: %d%s\n", nCode, Words(resultwords::Conference(nCode)).c_str());
    std::fflush(stdout);
    if (onAudioError)
        onAudioError(nCode);
    return 0;
}

int ClientRecorder::OnModifiedMyInfo(int, int nResult)
{
    std::printf("profile updated: %d\n", nResult);
    Answer("profile", nResult);
    return 0;
}

int ClientRecorder::OnModifiedPassword(int, int nResult)
{
    std::printf("password changed: %d\n", nResult);
    Answer("password", nResult);
    return 0;
}

int ClientRecorder::OnGetFriendList(int, int nResult, CFriendInfoArray* pArray)
{
    std::printf("friends: %d result %d\n", pArray ? int(pArray->size()) : 0, nResult);
    if (pArray)
        for (const StructFriendInfo& f : *pArray)
            PrintPerson("friend", f, true);
    // The list is handed over before the answer is reported, so the driver has started its chats
    // by the time "friends" counts as answered. Without an array only the answer goes out.
    if (pArray && onFriends)
        onFriends(*pArray);
    Answer("friends", nResult);
    return 0;
}

int ClientRecorder::OnGetCertainUserInfoByGlobalID(int, int nResult, StructFriendInfo* pInfo)
{
    // The person is printed only on success, but the answer below is reported either way.
    if (nResult == 0 && pInfo)
        PrintPerson("user", *pInfo, false);
    Answer("user", nResult);
    return 0;
}

int ClientRecorder::OnCheckBalance(int, int nResult, int nCurBalance, int nPrice)
{
    std::printf("balance: %d price %d result %d\n", nCurBalance, nPrice, nResult);
    Answer("balance", nResult);
    return 0;
}

int ClientRecorder::OnGetGroupList(int, int nResult, CGroupInfoArray* pArray)
{
    std::printf("groups: %d result %d\n", pArray ? int(pArray->size()) : 0, nResult);
    if (pArray)
        for (const StructGroupInfo& g : *pArray)
            std::printf("group: %d \"%s\"\n", g.nGroupIndex, Text(g.szGroupName, GROUP_NAME_LEN).c_str());
    Answer("groups", nResult);
    return 0;
}

int ClientRecorder::OnGetSystemBroadcast(int, int nResult, LPCTSTR lpszText)
{
    // At most 2048 units of the broadcast are printed; a null text prints as empty.
    std::printf("broadcast: \"%s\" result %d\n", lpszText ? Text(lpszText, 2048).c_str() : "", nResult);
    Answer("broadcast", nResult);
    return 0;
}

int ClientRecorder::OnGetServiceCenter(int, int nResult, CFriendInfoArray* pArray)
{
    std::printf("service centres: %d result %d\n", pArray ? int(pArray->size()) : 0, nResult);
    if (pArray)
        for (const StructFriendInfo& f : *pArray)
            PrintPerson("centre", f, false);
    Answer("centres", nResult);
    return 0;
}

int ClientRecorder::OnGetPhonebook(int, int nResult, CPhoneBookItemArray* pArray)
{
    std::printf("phone book: %d result %d\n", pArray ? int(pArray->size()) : 0, nResult);
    Answer("phonebook", nResult);
    return 0;
}

int ClientRecorder::OnRecvOfflineMsg(int, int nResult, int nChatID, CLogicGlobalIDArray* pReceivers, LPCTSTR lpszTime,
    LOGICGLOBALID sender, LPCTSTR lpszText, int nCount)
{
    std::printf("offline message: chat %d from %d (%d receivers, %d in all) at \"%s\": \"%s\" result %d\n", nChatID,
        sender.nUnitID, pReceivers ? int(pReceivers->size()) : 0, nCount, lpszTime ? Text(lpszTime, 40).c_str() : "",
        lpszText ? Text(lpszText, 1800).c_str() : "", nResult);
    std::fflush(stdout);
    // A call carries a message only if it succeeded, names receivers and gives a positive count;
    // any other call stands for an answer without messages.
    const bool message = nResult == 0 && pReceivers && !pReceivers->empty() && nCount > 0;
    // Each message of an answer comes in a call of its own with the same nCount. With nCount 3 the
    // first two calls return here and the third goes on to report the batch. The counter is raised
    // only for real messages, as the test before it stops the expression otherwise.
    if (message && ++m_offlineInAnswer < nCount)
        return 0;
    // Back to zero for the next answer, also when this one was empty or failed, so that a
    // half-counted batch does not shorten the following one.
    m_offlineInAnswer = 0;
    Answer(message ? "offline batch" : "offline", nResult);
    return 0;
}

int ClientRecorder::OnQueryPersonalUrl(int, int nResult, LPCTSTR lpszDomainName)
{
    std::printf("personal url: \"%s\" result %d\n", lpszDomainName ? Text(lpszDomainName, 200).c_str() : "", nResult);
    Answer("url", nResult);
    return 0;
}

int ClientRecorder::OnGetPrivacy(int, int nResult, LOGICGLOBALID user, int nInfoVisibility, int nVerifyIdentity)
{
    std::printf("privacy: id=%d visibility %d verify %d result %d\n", user.nUnitID, nInfoVisibility, nVerifyIdentity,
        nResult);
    Answer("privacy", nResult);
    return 0;
}

int ClientRecorder::OnRecvOfflineVerifyMsg(int, int nResult, LPCTSTR lpszTime, StructFriendInfo* pSender,
    LPCTSTR lpszText, int nValue)
{
    std::printf("verify message: from %s at \"%s\": \"%s\" type %d result %d\n",
        pSender ? Text(pSender->szLoginID, LOGIN_ID_LEN).c_str() : "", lpszTime ? Text(lpszTime, 40).c_str() : "",
        lpszText ? Text(lpszText, 1800).c_str() : "", nValue, nResult);
    // Reported once per message, so one request can bring several "verify" answers; the driver has
    // to fold them into one new request.
    Answer("verify", nResult);
    return 0;
}
