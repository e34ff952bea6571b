// The chat payload: the byte block one chat message travels in between two
// clients. Network order; texts are UTF-8 followed by one 0 byte:
//   u32 chat id, str sender login id, str sender nickname, u32 picture index,
//   u32 initiator (0), u32 sender cluster id, u32 sender unit type,
//   u32 sender unit id, u32 n, n x (u32 unit type, u32 cluster id,
//   u32 unit id), str wire text, and, after the text's 0 byte, optionally
//   str sending time ("yyyy-MM-dd hh:mm:ss", the sender's clock).
// At most 900 bytes. The message number is not part of it: it travels beside
// the block. A reader that stops at the text's 0 byte sees the same message.
//
// A message is one message wherever it comes from (sent, resent, or left
// with the server): same sender, number, sending time and text. The copy
// left with the server carries its number in its time text, after the time
// (offlineTime()).
#pragma once

#include "interfaces/logicrecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class ChatPayload
{
public:
    static constexpr DWORD Capacity = 900;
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

    // The packed bytes; false (and `out` empty) when they would pass the
    // capacity. Nothing is ever written past it. A message with a sending
    // time is refused when the time does not fit with it: it is never sent
    // without it, and its text is never cut.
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

    // The time text of a copy left with the server: "time #number". Reads
    // one back: false, `time` the whole text and `number` untouched, when it
    // carries no number (a copy from an earlier release).
    static QString offlineTime(const QString& sentTime, int number);
    static bool readOfflineTime(const QString& text, QString* time, int* number);
    // True for a time of the form "yyyy-MM-dd hh:mm:ss".
    static bool isSentTime(const QString& time);
    static constexpr const char* TimeFormat = "yyyy-MM-dd hh:mm:ss";
};
