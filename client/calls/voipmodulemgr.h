// The IP-call module manager: places calls to ordinary telephone numbers
// through the IP-call module ("<program folder>/darvic"), bound anew for
// every call and unbound at its stop. It builds the module's command texts
// from the signed-in account and its settings, lends the client's sound
// manager to the module, and turns the module's events into tips, the
// shared information box for errors, and three signals for the session
// manager. A hidden widget, GUI thread only: the module reports on the
// thread that called Start.
#pragma once

#include "interfaces/idarvicsink.h"

#include <QString>
#include <QWidget>

#include <map>
#include <memory>

namespace platform {
class Library;
}

class VoIPModuleMgr : public QWidget, public IDarvicSink
{
    Q_OBJECT
public:
    // The event type posted to stop the call after an error was shown.
    static constexpr int StopCallEventType = 1101;
    // Longest command text, in characters (the module's buffer holds one more).
    static constexpr int MaxCommandChars = 259;

    explicit VoIPModuleMgr(QWidget* parent = nullptr);
    ~VoIPModuleMgr() override;

    // Binds the module and starts a call to the number; always 0. A failure
    // shows its tip and is followed by signal_StopCall().
    int StartCall(const QString& number);
    // Only while in call: sends the key as DTMF, 0..9 as their digit, 10 as
    // "*" and 11 as "#" (the keypads' values); any other value is not sent.
    // Always 0.
    int SendDTMF(int key);
    // The DTMF symbol of a keypad value; empty for a value without one.
    static QString DtmfSymbol(int key);
    // Stops the module's call when bound, unbinds it, clears "in call"; 0.
    int StopCall();
    // Hides the shared information box.
    void CloseTip();

    bool inCall() const { return m_inCall; }
    bool isBound() const { return m_start != nullptr; }
    // The folder the module is loaded from (the program folder by default).
    void setModuleFolder(const QString& folder) { m_moduleFolder = folder; }
    // The tip of an event code; empty for a code without one.
    QString tip(int code) const;

    // The call command for the given fields: "-server-account-password-show
    // number-number". The first four fields are escaped (a '-' inside them
    // never moves the fields); "+", "(" and ")" leave the number. Empty when
    // the text would not fit the module's buffer.
    static QString CallCommand(const QString& server, const QString& account, const QString& password,
        const QString& showNumber, const QString& number);

    // IDarvicSink
    void OnCallEnd() override;
    void OnEvent(int code, const char16_t* text) override;
    ISoundMgr* GetSoundPointer() override;

signals:
    void signal_StartCall();
    void signal_StopCall();
    void signal_ProcessTip(int, QString);

protected:
    void changeEvent(QEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    int Bind();
    void Unbind();
    void retranslateUi();
    // Shows the tip in the information box and stops the call once the event
    // loop runs again (after the module's callback has returned).
    void ShowErrorAndStop(int code);

    PFN_DarvicStart m_start = nullptr;
    PFN_DarvicStop m_stop = nullptr;
    std::unique_ptr<platform::Library> m_library;
    bool m_inCall = false;
    // Counts the calls, so that a stop posted for a call that has already
    // ended never stops a later one.
    int m_callSerial = 0;
    // Set when the module reported an event during the current Start.
    bool m_eventDuringStart = false;
    bool m_starting = false;
    QString m_moduleFolder;
    std::map<int, QString> m_tips;
};
