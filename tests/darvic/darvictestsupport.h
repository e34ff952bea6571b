// For tests of the IP-call module: the module loaded by name as the client
// loads it, a sink and an owner window that record what the module reports
// (and on which thread).
#pragma once

#include "interfaces/idarvicsink.h"
#include "platform/libraryloader.h"
#include "platform/messagewindow.h"

#include <QString>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace darvictest {

struct DarvicModule {
    platform::Library lib;
    PFN_DarvicStart start = nullptr;
    PFN_DarvicStop stop = nullptr;

    bool Load(const std::string& folder)
    {
        if (!lib.Load("darvic", folder))
            return false;
        start = reinterpret_cast<PFN_DarvicStart>(lib.Symbol("Start"));
        stop = reinterpret_cast<PFN_DarvicStop>(lib.Symbol("Stop"));
        return start && stop;
    }
};

class RecordingSink : public IDarvicSink
{
public:
    struct Entry {
        int code;
        QString text;
    };

    void OnCallEnd() override
    {
        std::lock_guard g(m_mutex);
        Note();
        ++m_callEnds;
        m_events.push_back(Entry { -1, QStringLiteral("call end") });
    }
    void OnEvent(int code, const char16_t* text) override
    {
        std::lock_guard g(m_mutex);
        Note();
        if (!text)
            m_nullTexts++;
        m_events.push_back(Entry { code, text ? QString::fromUtf16(text) : QString() });
    }
    ISoundMgr* GetSoundPointer() override { return m_lent; }

    // The event codes so far; a call end shows as -1.
    std::vector<int> Codes() const
    {
        std::lock_guard g(m_mutex);
        std::vector<int> out;
        for (const Entry& e : m_events)
            out.push_back(e.code);
        return out;
    }
    bool Has(int code) const
    {
        for (int c : Codes())
            if (c == code)
                return true;
        return false;
    }
    QString TextOf(int code) const
    {
        std::lock_guard g(m_mutex);
        for (const Entry& e : m_events)
            if (e.code == code)
                return e.text;
        return {};
    }
    int CallEnds() const
    {
        std::lock_guard g(m_mutex);
        return m_callEnds;
    }
    // True while every report came on the thread that made the sink.
    bool OnOwnThread() const
    {
        std::lock_guard g(m_mutex);
        return !m_otherThread;
    }
    int NullTexts() const
    {
        std::lock_guard g(m_mutex);
        return m_nullTexts;
    }

    ISoundMgr* m_lent = nullptr;

private:
    void Note()
    {
        if (std::this_thread::get_id() != m_thread)
            m_otherThread = true;
    }

    mutable std::mutex m_mutex;
    std::vector<Entry> m_events;
    int m_callEnds = 0;
    int m_nullTexts = 0;
    bool m_otherThread = false;
    std::thread::id m_thread = std::this_thread::get_id();
};

// An owner window that keeps every message: (message, code, text).
class RecordingOwner
{
public:
    struct Message {
        uint32_t msg;
        intptr_t code;
        bool hasText;
    };

    RecordingOwner()
        : m_window([this](uint32_t msg, WPARAM w, LPARAM l) { m_messages.push_back(Message { msg, l, w != 0 }); })
    {
    }
    DarvicOwnerWindow Window() { return &m_window; }
    const std::vector<Message>& Messages() const { return m_messages; }
    bool Has(uint32_t msg, intptr_t code) const
    {
        for (const Message& m : m_messages)
            if (m.msg == msg && m.code == code)
                return true;
        return false;
    }

private:
    std::vector<Message> m_messages;
    platform::MessageWindow m_window;
};

} // namespace darvictest
