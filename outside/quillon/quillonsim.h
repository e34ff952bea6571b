// The simulated chip object of the USB telephone box. Run() is the device
// loop: with a control socket named by QUILLON_SIM_SOCKET it serves drivers
// there (QuillonControl) and turns each of their commands into one callback
// on the Run() thread, as the real box makes its callbacks; without one the
// box stays absent and Run() only waits for RequestStop. The client's calls
// (ResetLine, StopLine, ...) may come from any thread: each becomes an event
// line for the drivers, the kept history and the optional log file. The
// environment is read when the object is made.
// Created by CreateQuillonObject; lives until the process ends.
#pragma once

#include "interfaces/iquillon.h"

#include <QString>

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

class QEventLoop;
class QuillonControl;

class QuillonSim final : public IQuillonObject
{
public:
    static constexpr int kVersion = 100;

    QuillonSim();
    ~QuillonSim();
    QuillonSim(const QuillonSim&) = delete;
    QuillonSim& operator=(const QuillonSim&) = delete;

    int GetVersion() override;
    int SetCallback(IQuillonCallback* callback) override;
    int Run() override;
    int RequestStop() override;
    int ResetLine() override;
    int StopLine() override;
    int CallForwardNumber(const QString& number) override;
    int SetVerifyResult(int tag, int value, StructFriendInfo& info) override;

    // For the control object on the Run() thread.
    IQuillonCallback* Callback() const { return m_callback.load(); }
    // One event line: to every driver, the history and the log file.
    void Event(const std::string& line);
    std::vector<std::string> History() const;
    // Event lines made on other threads, for the control object to send.
    std::vector<std::string> TakeOutbox();

private:
    // Taken from the environment when the object is made.
    const QString m_socketPath;
    std::atomic<IQuillonCallback*> m_callback{nullptr};
    mutable std::mutex m_lock;
    bool m_stop = false;
    bool m_running = false;
    QEventLoop* m_loop = nullptr;
    QuillonControl* m_control = nullptr;
    std::deque<std::string> m_history;
    std::deque<std::string> m_outbox;
    std::FILE* m_log = nullptr;
};
