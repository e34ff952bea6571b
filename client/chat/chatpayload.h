// The chat payload: the byte block one chat message travels in between two
// clients. Network order; texts are UTF-8 followed by one 0 byte:
//   u32 chat id, str sender login id, str sender nickname, u32 picture index,
//   u32 initiator (0), u32 sender cluster id, u32 sender unit type,
//   u32 sender unit id, u32 n, n x (u32 unit type, u32 cluster id,
//   u32 unit id), str wire text, and, after the text's 0 byte, optionally
//   str sending time ("yyyy-MM-dd hh:mm:ss", the sender's clock).
// Everything up to the text's 0 byte takes at most BodyCapacity (900) bytes,
// as it always did; the time has room of its own after it. A reader that
// stops at the text's 0 byte sees the same message. The message number is
// not part of it: it travels beside the block.
//
// A message is one message wherever it comes from (sent, resent, or left
// with the server): same sender, number, sending time and text. The copy
// left with the server carries the time alone in its time text and its
// number as one more entry of its receivers (offlineReceivers()).
#pragma once

#include "interfaces/logicrecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class CByteStream;

class ChatPayload
{
public:
    // Everything up to the text's 0 byte: what every reader reads.
    static constexpr DWORD BodyCapacity = 900;
    // The sending time after the text: "yyyy-MM-dd hh:mm:ss" and its 0 byte.
    static constexpr DWORD TimeFieldBytes = 20;
    // The whole block: a message within BodyCapacity always has room for
    // its time, so the time never makes a message too long to send.
    static constexpr DWORD Capacity = BodyCapacity + TimeFieldBytes;
    // UTF-8 bytes of a wire text the chat window lets the user send; the
    // payload itself takes any text its BodyCapacity has room for.
    static constexpr int MaxTextBytes = 844;
    // Characters kept of a text read back from a stored copy.
    static constexpr int MaxTextChars = 899;

    int chatId = 0;
    QString loginId;
    QString nickname;
    int pictureIndex = 0;
    int initiator = 0;
    LOGICGLOBALID sender;
    CLogicGlobalIDArray participants;
    QString text;
    // When it was first sent: what its copy left with the server says too.
    QString sentTime;

    // The sender's fields from a user record (the fields' own limits of 98
    // and 50 characters hold).
    void setSender(const StructFriendInfo& self);

    // Whether this message can be packed: everything up to the text's 0
    // byte within BodyCapacity. pack() asks it; the chat window asks it too,
    // besides its own MaxTextBytes, before it shows a message.
    bool fits() const;
    // The same question for a message from `self` with `participants`.
    static bool fits(const StructFriendInfo& self, const CLogicGlobalIDArray& participants, const QString& text);
    // The UTF-8 bytes of `text` that a payload carries (up to its first
    // zero character).
    static int textBytes(const QString& text);
    // The participants a message to `receiver` carries: the receiver alone.
    static CLogicGlobalIDArray participantsFor(const LOGICGLOBALID& receiver);

    // The packed bytes, with the sending time when it is one; false (and
    // `out` empty) for a message that does not fit(). Nothing is ever
    // written past Capacity, and the text is never cut.
    bool pack(QByteArray& out) const;
    // Reads a whole payload of exactly `size` bytes. False for a block that
    // ends inside a field, a count that runs past the end, or a login id or
    // nickname longer than a user record holds. The text keeps at most
    // MaxTextChars characters.
    bool parse(const uint8_t* data, DWORD size);

    // Seconds from `now` to 00:00:00 local time of next 1 January, less the
    // number of messages packed before this one.
    static int messageNumber(const QDateTime& now, int packedBefore);
    // The text of a received text field: UTF-8 up to its 0 byte, never past
    // `size` bytes.
    static QString decodeText(const uint8_t* data, DWORD size);
    // The sending time after a received text field's 0 byte, or empty when
    // there is none or it is no time of that form.
    static QString decodeSentTime(const uint8_t* data, DWORD size);

    // A copy left with the server: its time text is the sending time alone,
    // as every reader of the stored form reads it, and its number travels
    // as one more receiver entry (unit type and cluster id NumberMark, unit
    // id the number), which such a reader passes by.
    static CLogicGlobalIDArray offlineReceivers(const CLogicGlobalIDArray& participants, int number);
    // Reads a copy's time text and receivers back: true with the sending
    // time and number when the copy carries both, also in the form an
    // earlier build wrote ("time #number" in the time text); false, nothing
    // changed, otherwise. The number's entry is no person: nothing shows
    // or calls the receivers of a copy.
    static bool readOfflineCopy(const QString& timeText, const CLogicGlobalIDArray& receivers, QString* time,
                                int* number);
    static constexpr int NumberMark = -0x2323;
    // The time text of a copy as an earlier build left it: "time #number".
    // Reads one back: false, `time` the whole text and `number` untouched,
    // when it carries no number.
    static QString offlineTime(const QString& sentTime, int number);
    static bool readOfflineTime(const QString& text, QString* time, int* number);
    // True for a time of the form "yyyy-MM-dd hh:mm:ss".
    static bool isSentTime(const QString& time);
    static constexpr const char* TimeFormat = "yyyy-MM-dd hh:mm:ss";

private:
    // Everything up to the text's 0 byte; false when the stream refused it.
    bool writeBody(CByteStream& s) const;
};
