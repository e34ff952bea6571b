// The chip-controller library of the USB telephone box ("Quillon"): the
// chip object it creates and the callback face the client hands it. The
// library runs the box's device loop in Run() on a thread of the client's
// and makes every callback on that thread. Both sides are built by us with
// one compiler; the operation order below is the binary interface.
#pragma once

#include "interfaces/logicrecords.h"
#include "platform/wintypes.h"

#include <QString>
#include <QVariant>

// Implemented by the client, called by the chip object on its device loop.
class IQuillonCallback
{
public:
    virtual ~IQuillonCallback() = default;
    // The box is attached and its line served (result 0) or not.
    virtual int OnStartEBoxServer(int result) = 0;
    // Mode 0: look the caller's number up; mode 1: forward the line call to
    // the chosen contact. -1 when the line was ended.
    virtual int OnVerifyNumber(int mode, LPCTSTR number) = 0;
    // The record is the library's; the callee copies what it keeps.
    virtual int OnAutoForwardCertainFriend(int reserved, StructFriendInfo* info) = 0;
    // A call rings on the telephone line; -1 when the client refused it.
    virtual int OnRecvExternalCall() = 0;
    virtual int OnReserved() = 0;
    // A key on the box: 0 to 9 the digits, 10 star, 11 hash; -1 when no
    // forwarding takes keys.
    virtual int OnDialAction(int key) = 0;
    virtual QVariant GetValue(const QString& key) = 0;
    // 2 when the client can take a call from the line.
    virtual int GetState() = 0;
    virtual int OnForceHangup() = 0;
};

// The chip object. It lives until the process ends; the client never
// deletes it.
class IQuillonObject
{
public:
    // Version of the library (major * 100 + minor).
    virtual int GetVersion() = 0;
    virtual int SetCallback(IQuillonCallback* callback) = 0;
    // The device loop: blocks until RequestStop.
    virtual int Run() = 0;
    // Makes Run return soon; safe from any thread, also before Run.
    virtual int RequestStop() = 0;
    virtual int ResetLine() = 0;
    virtual int StopLine() = 0;
    virtual int CallForwardNumber(const QString& number) = 0;
    virtual int SetVerifyResult(int tag, int value, StructFriendInfo& info) = 0;

protected:
    ~IQuillonObject() = default;
};

// extern "C" IQuillonObject* CreateQuillonObject(void)
using CreateQuillonObjectFunc = IQuillonObject* (*)();
constexpr const char* QUILLON_CREATE_SYMBOL = "CreateQuillonObject";
