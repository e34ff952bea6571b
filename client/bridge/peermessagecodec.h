// Wire form of the peer messages clients send each other through logic-layer
// operation 14: a big-endian u32 type, then the type's fields (u32, u16,
// UTF-8 texts closed by one 0 byte). The payload carries no length of its
// own; the envelope's length bounds every read here, and a message that does
// not fit its layout, or whose text does not fit the receiver's field, is
// refused whole rather than cut.
#pragma once

#include "interfaces/logicrecords.h"

#include <QByteArray>
#include <QString>

class CByteStream;

enum PeerMessageType : DWORD
{
    PEERMSG_CALL_REQUEST = 0,
    PEERMSG_BUSY = 2,
    PEERMSG_HANGUP = 3,
    PEERMSG_KICK_OUT = 4,
    PEERMSG_ADD_PARTICIPANTS = 7,
    PEERMSG_UNUSED_PARTICIPANTS = 8,
    PEERMSG_UNUSED_WORD = 9,
    PEERMSG_FORWARD_MENU = 12,
    PEERMSG_FORWARD_AUTO_PASSWD_NEEDED = 13,
    PEERMSG_FORWARD_MANUAL_PASSWD_NEEDED = 14,
    PEERMSG_FORWARD_NUMBER_NEEDED = 15,
    PEERMSG_FORWARD_CHOICE = 16,
    PEERMSG_FORWARD_AUTO_PASSWD = 17,
    PEERMSG_FORWARD_MANUAL_PASSWD = 18,
    PEERMSG_FORWARD_NUMBER = 19,
    PEERMSG_FORWARD_AUTO_DIALING = 20,
    PEERMSG_FORWARD_AUTO_PASSWD_WRONG = 21,
    PEERMSG_FORWARD_LOCKED = 22,
    PEERMSG_FORWARD_MANUAL_DIALING = 23,
    PEERMSG_FORWARD_MANUAL_PASSWD_WRONG = 24,
    PEERMSG_FORWARD_AUTO_REFUSED = 25,
    PEERMSG_FORWARD_MANUAL_REFUSED = 26,
    PEERMSG_TYPING = 27,
    PEERMSG_FLASH_SCREEN = 28,
    PEERMSG_VERIFY_REQUEST = 29,
    PEERMSG_CALL_REQUEST_OPEN = 30,
    PEERMSG_LAST = 30,
};

// Receive fields, in UTF-16 units with the terminator.
constexpr int PEER_ADDRESS_LEN = 16;
constexpr int PEER_FORWARD_TEXT_LEN = 98;
constexpr int PEER_VERIFY_TEXT_LEN = 900;

struct PeerCallRequest
{
    QString address;
    unsigned short port = 0;
    LOGICSESSIONID session;
    CParticipantsArray participants;
};

struct PeerSenderCard
{
    StructFriendInfo record;
    DWORD value = 0;
    QString text;
};

class PeerMessageCodec
{
public:
    // The participant's global id goes cluster first (call requests) or unit
    // type first (add-participants announcement).
    enum class IdOrder { ClusterFirst, UnitTypeFirst };

    static QByteArray BuildTypeOnly(DWORD type);
    // Type 0 (or 30): address, port, session words 3, 1, 0, 2, participants.
    static QByteArray BuildCallRequest(DWORD type, LPCTSTR address, unsigned short port, const LOGICSESSIONID& session,
                                       const CParticipantsArray& participants);
    static QByteArray BuildAddParticipants(const CParticipantsArray& participants);
    static QByteArray BuildKickOut(const LOGICGLOBALID& kicked);
    // Types 28 and 29 describe the sender from its own record; texts longer
    // than the receiver's fields are cut to fit.
    static QByteArray BuildFlashScreen(const StructFriendInfo& own, int value);
    static QByteArray BuildVerifyRequest(const StructFriendInfo& own, const QString& text, int messageType);
    // Types 16 to 19. Empty when the text does not fit the receiver's field:
    // a password or number is never sent cut.
    static QByteArray BuildForwardText(DWORD type, const QString& text);

    // Readers over a stream positioned after the type. False, with the
    // output unspecified, when the bytes do not hold the layout.
    static bool ReadCallRequest(CByteStream& in, PeerCallRequest& out);
    static bool ReadParticipants(CByteStream& in, IdOrder order, CParticipantsArray& out);
    static bool ReadGlobalId(CByteStream& in, LOGICGLOBALID& out);
    static bool ReadFlashScreen(CByteStream& in, PeerSenderCard& out);
    static bool ReadVerifyRequest(CByteStream& in, PeerSenderCard& out);
    static bool ReadForwardText(CByteStream& in, QString& out);
    // A text of at most capacity - 1 UTF-16 units.
    static bool ReadText(CByteStream& in, int capacity, QString& out);
};
