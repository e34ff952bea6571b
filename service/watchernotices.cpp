#include "service/watchernotices.h"

#include <QTimer>

#include <algorithm>
#include <vector>

WatcherNotices::WatcherNotices()
    : m_timer(std::make_unique<QTimer>())
{
    m_clock.start();
    m_timer->setInterval(FLUSH_MS);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { Flush(); });
}

WatcherNotices::~WatcherNotices() = default;

void WatcherNotices::Changed(qint64 subject, uint32_t type)
{
    const Key key { subject, type };
    const auto told = m_toldAt.constFind(key);
    if (told != m_toldAt.cend() && Now() - *told < SPACING_MS) {
        m_changed.insert(key);
        Schedule();
        return;
    }
    m_toldAt.insert(key, Now());
    Schedule();
    if (fanOut)
        fanOut(subject, type);
}

void WatcherNotices::Post(qint64 watcher, qint64 subject, uint32_t type, const QByteArray& payload)
{
    Watcher& w = m_watchers[watcher];
    Entry& e = w.entries[Key { subject, type }];
    if (!e.payload.isEmpty()) {
        // The newer state replaces the one that waits, in its place.
        e.payload = payload;
        return;
    }
    const int slot = slotOf ? slotOf(watcher) : -1;
    if (slot >= 0 && Spaced(e, Now()) && HasRoom(slot, int(payload.size()))) {
        send(slot, type, payload);
        e.sent = true;
        e.sentAt = Now();
        m_sent.push_back({ watcher, Key { subject, type }, e.sentAt });
        Schedule();
        return;
    }
    e.payload = payload;
    e.order = ++m_nextOrder;
    ++w.waiting;
    ++m_waiting;
    m_held.insert(watcher);
    Schedule();
}

void WatcherNotices::Forget(qint64 watcher, qint64 subject)
{
    auto w = m_watchers.find(watcher);
    if (w == m_watchers.end())
        return;
    for (auto e = w->entries.begin(); e != w->entries.end();) {
        if (e.key().subject != subject) {
            ++e;
            continue;
        }
        if (!e->payload.isEmpty()) {
            --w->waiting;
            --m_waiting;
        }
        e = w->entries.erase(e);
    }
    if (w->waiting == 0)
        m_held.remove(watcher);
    if (w->entries.isEmpty())
        m_watchers.erase(w);
}

void WatcherNotices::ForgetWatcher(qint64 watcher)
{
    const auto w = m_watchers.constFind(watcher);
    if (w == m_watchers.cend())
        return;
    m_waiting -= w->waiting;
    m_watchers.erase(w);
    m_held.remove(watcher);
}

int WatcherNotices::Waiting(qint64 watcher) const { return m_watchers.value(watcher).waiting; }

int WatcherNotices::Waiting() const { return m_waiting; }

bool WatcherNotices::HasRoom(int slot, int bytes) const
{
    const int backlog = backlogOf ? backlogOf(slot) : -1;
    return backlog >= 0 && qint64(backlog) + bytes + frameBytes <= allowance;
}

bool WatcherNotices::FlushWatcher(qint64 watcher, Watcher& w)
{
    const int slot = slotOf ? slotOf(watcher) : -1;
    if (slot < 0) {
        // Nobody to tell: his sign-in is ending.
        for (Entry& e : w.entries)
            e.payload.clear();
        m_waiting -= w.waiting;
        w.waiting = 0;
        return false;
    }
    // Oldest first, so that a user whose notices keep coming never holds
    // back the others'.
    std::vector<std::pair<quint64, Key>> due;
    const qint64 at = Now();
    for (auto e = w.entries.cbegin(); e != w.entries.cend(); ++e)
        if (!e->payload.isEmpty() && Spaced(*e, at))
            due.push_back({ e->order, e.key() });
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, key] : due) {
        Entry& e = w.entries[key];
        if (!HasRoom(slot, int(e.payload.size())))
            break;
        send(slot, key.type, e.payload);
        e.payload.clear();
        e.sent = true;
        e.sentAt = at;
        m_sent.push_back({ watcher, key, e.sentAt });
        --w.waiting;
        --m_waiting;
    }
    return w.waiting > 0;
}

void WatcherNotices::Flush()
{
    // Subjects whose spacing ended: told once, of their state now; the
    // rest forgotten.
    const qint64 at = Now();
    std::vector<Key> due;
    for (auto told = m_toldAt.begin(); told != m_toldAt.end();) {
        if (at - *told < SPACING_MS) {
            ++told;
            continue;
        }
        if (!m_changed.remove(told.key())) {
            told = m_toldAt.erase(told);
            continue;
        }
        due.push_back(told.key());
        *told = at;
        ++told;
    }
    for (const Key& key : due)
        if (fanOut)
            fanOut(key.subject, key.type);
    const QSet<qint64> held = m_held;
    for (qint64 watcher : held) {
        auto w = m_watchers.find(watcher);
        if (w == m_watchers.end() || !FlushWatcher(watcher, *w))
            m_held.remove(watcher);
    }
    // What only kept the spacing goes once it no longer does.
    while (!m_sent.empty() && at - m_sent.front().sentAt >= SPACING_MS) {
        const Sent s = m_sent.front();
        m_sent.pop_front();
        auto w = m_watchers.find(s.watcher);
        if (w == m_watchers.end())
            continue;
        auto e = w->entries.find(s.key);
        if (e != w->entries.end() && e->payload.isEmpty() && e->sentAt == s.sentAt) {
            w->entries.erase(e);
            if (w->entries.isEmpty())
                m_watchers.erase(w);
        }
    }
    Schedule();
}

void WatcherNotices::Schedule()
{
    const bool busy = !m_held.isEmpty() || !m_sent.empty() || !m_toldAt.isEmpty();
    if (busy && !m_timer->isActive())
        m_timer->start();
    else if (!busy && m_timer->isActive())
        m_timer->stop();
}
