/*
 * Runs one telephone call at a time through a module loaded for that call. StartCall() binds the
 * library, builds the command and starts it; the module then reports to OnEvent(), which turns
 * codes into tips, the start signal or an error box. An error never stops the call on the spot: it
 * posts an event, and the stop signal goes out when the event loop delivers it. m_callSerial ties
 * such an event to its call. StopCall() has to run before the library is unloaded, since it calls
 * into it.
 */
#include "client/calls/voipmodulemgr.h"

#include "client/calls/padkey.h"
#include "client/calls/sounddevicenotice.h"

#include "client/shell/pentagon.h"
#include "client/shell/widgets/messagewindow.h"
#include "platform/debugoutput.h"
#include "platform/libraryloader.h"
#include "platform/programdir.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// The stop that follows an error, for the call it belongs to.
class StopCallEvent : public QEvent
{
public:
    explicit StopCallEvent(int call)
        : QEvent(QEvent::Type(VoIPModuleMgr::StopCallEventType))
        , call(call)
    {
    }
    const int call;
};

// Goes through std::u16string, the type the module interface's escape function takes.
QString EscapedField(const QString& field)
{
    return QString::fromStdU16String(DarvicEscapeField(field.toStdU16String()));
}

} // namespace

VoIPModuleMgr::VoIPModuleMgr(QWidget* parent)
    : QWidget(parent)
    , m_moduleFolder(QString::fromStdString(platform::ProgramDir()))
{
    // Also here, not only on a language change: without a translator no
    // change ever comes, and the error box would show an empty text.
    retranslateUi();
}

VoIPModuleMgr::~VoIPModuleMgr()
{
    // The receivers may be gone already; the module's last events go nowhere.
    blockSignals(true);
    // The module was given this object as its sink, so it is stopped before the object is gone.
    StopCall();
}

// Every code that OnEvent() treats as an error needs an entry here, or its box would be blank. A
// box already open keeps its old text.
void VoIPModuleMgr::retranslateUi()
{
    m_tips = {
        { 0, tr("Verify pre-pay card finished...") },
        { 1, tr("Phone number is empty. Call out failed.") },
        { 2, tr("Card number is empty. Call out failed.") },
        { 3, tr("Password is empty, Call out failed.") },
        { 4, tr("Query information of pre-pay card failed.") },
        { 5, tr("Pre-pay card has been locked. Call out failed.") },
        { 6, tr("Pre-pay card does not exist.") },
        { 7, tr("Password of pre-pay card is wrong.") },
        { 8, tr("Account balance is insufficient.") },
        { 9, tr("Billing module does not exist.") },
        { 10, tr("Port is busy now. Please redial later.") },
        { 11, tr("No enough port. Please redial later.") },
        { 12, tr("No one was answering phones or others hang up.") },
        { 14, tr("Show number is empty.") },
        { 15, tr("Billing errors.") },
        { 16, tr("Account balance is insufficient. The call will be interrupted") },
        { 100, tr("Query information of pre-pay card from server failed.") },
        { 103, tr("Shut audio card failed.") },
        { 104, tr("Parameters analysis errors.") },
        { 105, tr("Load communication module failed.") },
        { 106, tr("Connect to the port of telephone conference failed.") },
        { 107, tr("Start verifying pre-pay card.") },
        { 108, tr("Lack necessary information. Such as pre-pay card number, password and show number.") },
        { 109, tr("Start calling out...") },
        { 110, tr("Call in Progress") },
        { 111, tr("No one was answering phones or has been hang up.") },
        { 112, tr("Phone has been hung up. The call is finished") },
        { 113, tr("You have hung up.") },
        { 114, tr("Calling in progress already. You should end it before starting a new call.") },
        { 115, tr("Lost connection.") },
        { 116, tr("Query information OK.") },
        { 17, tr("Function is not available.") },
        { 18, tr("The number is masked.") },
    };
}

QString VoIPModuleMgr::tip(int code) const
{
    const auto it = m_tips.find(code);
    return it == m_tips.end() ? QString() : it->second;
}

void VoIPModuleMgr::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

// Example: an error in call 1 posts serial 1; if the user hangs up first, StopCall() makes the
// counter 2 and the event is dropped. The module is not unbound here, only the signal is sent.
void VoIPModuleMgr::customEvent(QEvent* event)
{
    if (int(event->type()) != StopCallEventType)
        return QWidget::customEvent(event);
    // A stop for a call that the user has ended meanwhile stops nothing.
    const auto* stop = static_cast<StopCallEvent*>(event);
    if (stop->call == m_callSerial)
        emit signal_StopCall();
}

// The members are set only once the library and both functions are found, so a failed bind leaves
// isBound() false and nothing half set.
int VoIPModuleMgr::Bind()
{
    Unbind();
    auto library = std::make_unique<platform::Library>();
    if (!library->Load("darvic", m_moduleFolder.toStdString()))
        return -1;
    auto start = reinterpret_cast<PFN_DarvicStart>(library->Symbol("Start"));
    auto stop = reinterpret_cast<PFN_DarvicStop>(library->Symbol("Stop"));
    if (!start || !stop)
        return -1;
    m_library = std::move(library);
    m_start = start;
    m_stop = stop;
    return 0;
}

// The function pointers lead into the library, so they are cleared before it is unloaded.
void VoIPModuleMgr::Unbind()
{
    m_start = nullptr;
    m_stop = nullptr;
    if (m_library) {
        m_library->Unload();
        m_library.reset();
    }
}

// With server "s", account "a", password "p" and show number "1", the number "+49(30)123" gives
// "-s-a-p-1-4930123". All fields go into one arg() call: chained calls would replace a "%1" inside
// a password as well. A text of 259 characters passes, one of 260 gives an empty string.
QString VoIPModuleMgr::CallCommand(const QString& server, const QString& account, const QString& password,
    const QString& showNumber, const QString& number)
{
    QString cleaned = number;
    cleaned.remove(QLatin1Char('+')).remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    const QString command = QStringLiteral("-%1-%2-%3-%4-%5")
                                .arg(EscapedField(server), EscapedField(account), EscapedField(password),
                                    EscapedField(showNumber), cleaned);
    // Cut short it would dial another number: refused instead.
    return command.size() > MaxCommandChars ? QString() : command;
}

// A call that is still bound is stopped first, because Bind() alone would unload its library
// without calling m_stop(). The serial is raised before anything can fail, so that an error posted
// from here belongs to the new call.
int VoIPModuleMgr::StartCall(const QString& number)
{
    if (isBound())
        StopCall();
    ++m_callSerial;
    m_inCall = false;
    if (Bind() != 0) {
        ShowErrorAndStop(105);
        return 0;
    }
    // Account and settings are read for each call, so a changed server or show number counts from
    // the next one.
    CurrentUserInfo* user = Pentagon::GetCurrentUser();
    const QString account = user->GetAccount();
    GlobalSettings* settings = Pentagon::GetGlobalSettings();
    const QString server = settings->GetAccountValue(account, QStringLiteral("VoIPServerAddress")).toString();
    const QString showNumber = settings->GetAccountValue(account, QStringLiteral("VoIPShowNumber")).toString();
    const QString command = CallCommand(server, account, user->GetPassword(), showNumber, number);
    if (command.isEmpty()) {
        ShowErrorAndStop(104);
        return 0;
    }
    // The module may call OnEvent() before m_start() returns. The two flags record that, so a
    // refusal it has reported itself gets no second box. A handler may also have stopped the call
    // by then, hence the isBound() test below.
    m_eventDuringStart = false;
    m_starting = true;
    const int result = m_start(nullptr, reinterpret_cast<const char16_t*>(command.utf16()), this);
    m_starting = false;
    // The module tells a refusal for a call held elsewhere only to an owner
    // window; without one nothing would show and the window would wait on.
    if (result != 0 && !m_eventDuringStart && isBound())
        ShowErrorAndStop(114);
    return 0;
}

QString VoIPModuleMgr::DtmfSymbol(int key)
{
    if (key >= 0 && key <= 9)
        return QString::number(key);
    if (key == PadKeyStar)
        return QStringLiteral("*");
    if (key == PadKeyPound)
        return QStringLiteral("#");
    return QString();
}

// Keys go through the same entry point as a call: key 5 sends "-property-dtmf-5-", key 10
// "-property-dtmf-*-". The sink is null here, and m_starting stays false.
int VoIPModuleMgr::SendDTMF(int key)
{
    const QString symbol = DtmfSymbol(key);
    if (!m_inCall || !m_start || symbol.isEmpty())
        return 0;
    const QString command = QStringLiteral("-property-dtmf-%1-").arg(symbol);
    m_start(nullptr, reinterpret_cast<const char16_t*>(command.utf16()), nullptr);
    return 0;
}

// The counter is raised after m_stop(), so an error the module reports while stopping is posted
// with the old serial and then dropped. Calling this with nothing bound is allowed; it still
// raises the counter.
int VoIPModuleMgr::StopCall()
{
    if (m_stop)
        m_stop();
    Unbind();
    m_inCall = false;
    ++m_callSerial;
    return 0;
}

void VoIPModuleMgr::CloseTip()
{
    MessageWindow::Instance()->hide();
}

void VoIPModuleMgr::OnCallEnd()
{
}

// The module's text is not used; tips come from the code alone. Code 113, the user's own hang-up,
// gives a tip but posts no stop.
void VoIPModuleMgr::OnEvent(int code, const char16_t*)
{
    platform::DebugOutput(QStringLiteral("OnEvent: %1\n").arg(code).toUtf8().constData());
    if (m_starting)
        m_eventDuringStart = true;
    switch (code) {
    case 0:
    case 109:
    case 116:
        emit signal_ProcessTip(1, tip(code));
        return;
    case 107:
        emit signal_ProcessTip(0, tip(code));
        return;
    case 110:
        emit signal_ProcessTip(3, tip(code));
        emit signal_StartCall();
        // From here on SendDTMF() lets keys through.
        m_inCall = true;
        return;
    case 113:
        emit signal_ProcessTip(5, tip(code));
        return;
    default:
        break;
    }
    // These are exactly the codes that have a tip and are not handled above. Others, such as 13 or
    // 101, are only logged. Code 112, a call that has finished, takes this way too: box, then
    // stop.
    const bool error = (code >= 1 && code <= 12) || (code >= 14 && code <= 18) || code == 100
        || (code >= 103 && code <= 106) || code == 108 || code == 111 || code == 112 || code == 114 || code == 115;
    if (error)
        ShowErrorAndStop(code);
}

void VoIPModuleMgr::ShowErrorAndStop(int code)
{
    MessageWindow* box = MessageWindow::Instance();
    // The box is shared: a receiver left from an earlier question would otherwise act on the OK
    // given to this message.
    QObject::disconnect(box, &MessageWindow::OKBtnClickedSignal, nullptr, nullptr);
    box->SetType(0);
    box->SetText(tip(code));
    box->ShowMessage();
    // Posted, not emitted: a receiver that calls StopCall() at once would unload the library while
    // its own code is still on the stack.
    QCoreApplication::postEvent(this, new StopCallEvent(m_callSerial));
}

// Loads the sound module on first need. The result may still be null, which the notice counts as
// having no devices.
ISoundMgr* VoIPModuleMgr::GetSoundPointer()
{
    SoundModule* sound = Pentagon::GetSoundModule();
    if (!sound->GetSoundMgr())
        sound->Load();
    ISoundMgr* manager = sound->GetSoundMgr();
    SoundDeviceNotice::CheckAtCallStart(manager);
    platform::DebugOutput(QStringLiteral("GetSoundPointer pSoundMgr=0x%1\n")
                              .arg(quintptr(manager), 0, 16)
                              .toUtf8()
                              .constData());
    return manager;
}
