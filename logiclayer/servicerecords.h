// Readers of the records that the service's answers carry. Each reads one
// record with the bounded stream into a fresh value and says whether the
// stream is still good; texts are cut to the limits of the protocol and of
// the client's record.
#pragma once

#include "interfaces/logicrecords.h"
#include "logiclayer/bytestream.h"

namespace logiclayer::servicerecords {

// The user record of the login and user-record answers (lstr texts, id type
// first); a broken record leaves `info` empty.
bool ReadUserRecord(CByteStream& s, StructFriendInfo& info);
// An item of the friend list.
bool ReadFriendRecord(CByteStream& s, StructFriendInfo& info);
// The record of the add-contact answer (str texts, id cluster first, group).
bool ReadContactRecord(CByteStream& s, StructFriendInfo& info);
// An item of the advanced-search answer.
bool ReadSearchRecord(CByteStream& s, StructFriendInfo& info);
// An item of the service-centre answer.
bool ReadServiceCenterRecord(CByteStream& s, StructFriendInfo& info);
// An item of the phone book.
bool ReadPhoneBookItem(CByteStream& s, StructPhoneBookItem& item);
// A count of items of at least `itemMin` bytes each: a count that the
// received bytes could not hold, or beyond what an answer may collect, fails
// the stream.
bool ReadCount(CByteStream& s, DWORD itemMin, DWORD& count);

} // namespace logiclayer::servicerecords
