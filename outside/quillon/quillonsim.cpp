/*
 * Runs the device loop on one thread and takes client calls from others. m_lock guards the stop
 * and running flags, the loop and control pointers, the history and the outbox; the callback
 * pointer is atomic instead. Client calls become lines in Event, which sends them directly on the
 * loop's thread and otherwise queues them for slot_Flush. A stop request is lasting: once made, a
 * later Run returns -1.
 */
#include "outside/quillon/quillonsim.h"

#include "outside/quillon/quilloncommand.h"
#include "outside/quillon/quilloncontrol.h"
#include "platform/wintext.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <cstdlib>

QuillonSim::QuillonSim()
    : m_socketPath(qEnvironmentVariable(quillon::kSocketEnv))
{
    const char* logPath = std::getenv(quillon::kLogEnv);
    if (logPath && *logPath) {
        m_log = std::fopen(logPath, "a");
        if (!m_log)
            std::fprintf(stderr, "Quillon simulator: cannot open the log file %s\n", logPath);
    }
}

QuillonSim::~QuillonSim()
{
    if (m_log)
        std::fclose(m_log);
}

int QuillonSim::GetVersion()
{
    return kVersion;
}

int QuillonSim::SetCallback(IQuillonCallback* callback)
{
    m_callback.store(callback);
    return 0;
}

int QuillonSim::Run()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stop || m_running)
            return -1;
        m_running = true;
    }
    // Loop and control are made on the calling thread, which ties them to it; Event relies on this
    // when it compares threads. If Listen fails, Run goes on without a control channel.
    QEventLoop loop;
    QuillonControl* control = nullptr;
    if (!m_socketPath.isEmpty()) {
        control = new QuillonControl(this);
        QString error;
        if (!control->Listen(m_socketPath, &error)) {
            std::fprintf(stderr, "Quillon simulator: no control channel: %s\n", qPrintable(error));
            delete control;
            control = nullptr;
        }
    }
    bool stopped;
    {
        // A stop may have come while the socket was being opened. Checking the flag and publishing
        // the loop under one lock leaves no gap: either the stop is seen here, or RequestStop
        // finds the loop to wake.
        std::lock_guard<std::mutex> lock(m_lock);
        stopped = m_stop;
        if (!stopped) {
            m_loop = &loop;
            m_control = control;
        }
    }
    if (!stopped) {
        // Every wake-up of the loop, and its start, looks for a stop request.
        auto quitIfStopped = [this, &loop] {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_stop)
                loop.quit();
        };
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &loop, quitIfStopped, Qt::DirectConnection);
        // Needed because a quit() before exec() has no effect; the timer makes the check once the
        // loop is running.
        QTimer::singleShot(0, &loop, quitIfStopped);
        loop.exec();
    }
    {
        // The pointers are cleared under the lock before the loop and control die, as RequestStop
        // and Event use them only while holding it.
        std::lock_guard<std::mutex> lock(m_lock);
        m_loop = nullptr;
        m_control = nullptr;
        m_running = false;
        m_outbox.clear();
    }
    delete control;
    return 0;
}

int QuillonSim::RequestStop()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_stop = true;
    // Only a wake-up crosses threads: the loop's thread sees the flag
    // itself, so nothing made here is read or freed there.
    if (m_loop)
        m_loop->wakeUp();
    return 0;
}

int QuillonSim::ResetLine()
{
    Event("call ResetLine");
    return 0;
}

int QuillonSim::StopLine()
{
    Event("call StopLine");
    return 0;
}

int QuillonSim::CallForwardNumber(const QString& number)
{
    const std::string text = quillon::FieldText(number.toStdString(), quillon::kMaxNumberChars);
    // An empty number is written as "-", so the line keeps its field count.
    Event("call CallForwardNumber " + (text.empty() ? std::string("-") : text));
    return 0;
}

int QuillonSim::SetVerifyResult(int tag, int value, StructFriendInfo& info)
{
    const std::string login = quillon::FieldText(platform::FromWide(info.szLoginID, LOGIN_ID_LEN).toStdString());
    Event("call SetVerifyResult " + std::to_string(tag) + ' ' + std::to_string(value) + ' '
          + (login.empty() ? std::string("-") : login) + ' ' + std::to_string(info.globalID.nUnitID));
    return 0;
}

// The lock is held throughout, so history, log and drivers see one order. It is not recursive:
// nothing reached from Broadcast may call Event, History or TakeOutbox.
void QuillonSim::Event(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_history.push_back(line);
    while (m_history.size() > size_t(quillon::kHistoryLines))
        m_history.pop_front();
    if (m_log) {
        std::fprintf(m_log, "%s\n", line.c_str());
        std::fflush(m_log);
    }
    if (!m_control)
        return;
    // A flush already queued for these lines later finds the outbox empty, or holding newer lines.
    if (QThread::currentThread() == m_control->thread()) {
        // Lines still waiting from other threads go first.
        for (const std::string& waiting : m_outbox)
            m_control->Broadcast(waiting);
        m_outbox.clear();
        m_control->Broadcast(line);
        return;
    }
    // From another thread the line waits here for the loop's thread, in
    // order, and a bare call wakes that thread up.
    m_outbox.push_back(line);
    // Only the first waiting line posts a call; later ones travel with it. The slot is found by
    // name at run time, so a rename must change this string too.
    if (m_outbox.size() == 1)
        QMetaObject::invokeMethod(m_control, "slot_Flush", Qt::QueuedConnection);
}

// Empties the outbox under the lock, so the caller can write to sockets without holding it.
std::vector<std::string> QuillonSim::TakeOutbox()
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::string> lines(m_outbox.begin(), m_outbox.end());
    m_outbox.clear();
    return lines;
}

std::vector<std::string> QuillonSim::History() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return {m_history.begin(), m_history.end()};
}
