#include "service/watchernotices.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace {

// The least room a connection must have for a look to count it as taking:
// one small notice with its frame.
constexpr int SMALL_NOTICE_BYTES = 32;
// How often stamps nobody behind needs any more are forgotten.
constexpr int PRUNE_MS = 1000;

} // namespace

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
    if (m_queuedAs.contains(key)) {
        // Told of his state as it is when his turn comes.
    } else if (told != m_toldAt.cend() && Now() - *told < SPACING_MS) {
        m_changed.insert(key);
    } else {
        FanOutOrQueue(key);
    }
    Schedule();
}

bool WatcherNotices::MayFanOut()
{
    const qint64 at = Now();
    if (at - m_windowAt >= FLUSH_MS) {
        m_windowAt = at;
        m_windowUnits = 0;
        m_windowNs = 0;
    }
    return m_windowUnits < qint64(POSTS_PER_FLUSH) * NOTICE_UNITS && m_windowNs < qint64(FAN_OUT_MS) * 1000000;
}

qint64 WatcherNotices::WorkNow() const
{
    if (workClock)
        return workClock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double WatcherNotices::UseOf(const Key& key, qint64 at) const
{
    const auto use = m_use.constFind(key);
    if (use == m_use.cend())
        return 0;
    return use->units * std::exp2(-double(std::max<qint64>(at - use->at, 0)) / USE_HALF_LIFE_MS);
}

void WatcherNotices::FanOutOrQueue(const Key& key)
{
    if (m_queuedAs.isEmpty() && MayFanOut()) {
        FanOut(key);
        return;
    }
    if (m_queuedAs.contains(key))
        return;
    const auto use = m_use.constFind(key);
    const double expected = std::max(double(watchersOf ? watchersOf(key.subject) : 0) * NOTICE_UNITS,
                                double(use == m_use.cend() ? 0 : use->last))
        + UseOf(key, Now());
    const std::pair<double, quint64> as { expected, ++m_arrivals };
    m_queuedAs.insert(key, as);
    m_byCost.emplace(as, key);
    m_byArrival.emplace(as.second, as);
}

void WatcherNotices::FanOut(const Key& key)
{
    const qint64 at = Now();
    m_toldAt.insert(key, at);
    Stamp(key);
    const quint64 before = m_postUnits;
    const qint64 started = WorkNow();
    const int other = fanOut ? std::max(fanOut(key.subject, key.type), 0) : 0;
    const qint64 units = qint64(m_postUnits - before) + other;
    m_windowNs += std::max<qint64>(WorkNow() - started, 0);
    m_windowUnits += units;
    m_use.insert(key, Use { UseOf(key, at) + double(units), at, units });
}

void WatcherNotices::FanOutQueued()
{
    while (!m_byCost.empty() && MayFanOut()) {
        const std::pair<double, quint64> as = m_cheapestNext ? m_byCost.begin()->first : m_byArrival.begin()->second;
        m_cheapestNext = !m_cheapestNext;
        const auto next = m_byCost.find(as);
        const Key key = next->second;
        m_byCost.erase(next);
        m_byArrival.erase(as.second);
        m_queuedAs.remove(key);
        FanOut(key);
    }
}

void WatcherNotices::NoteKind(uint32_t type)
{
    if (std::find(m_kinds.cbegin(), m_kinds.cend(), type) == m_kinds.cend())
        m_kinds.push_back(type);
}

void WatcherNotices::Stamp(const Key& key)
{
    NoteKind(key.type);
    // Nobody behind: whoever goes behind later needs only what changes
    // after that.
    if (m_behind > 0)
        m_changedAt.insert(key, ++m_stamp);
}

void WatcherNotices::Touch(const Key& key, quint64 since)
{
    auto stamp = m_changedAt.find(key);
    if (stamp != m_changedAt.end()) {
        if (*stamp <= since)
            *stamp = ++m_stamp;
        return;
    }
    NoteKind(key.type);
    m_changedAt.insert(key, ++m_stamp);
}

void WatcherNotices::Post(qint64 watcher, qint64 subject, uint32_t type, const QByteArray& payload)
{
    const Key key { subject, type };
    auto w = m_watchers.find(watcher);
    m_postUnits += w != m_watchers.end() && w->behind ? 1 : NOTICE_UNITS;
    if (w != m_watchers.end() && w->behind) {
        // Nothing is held for him: he is told the state when he takes again.
        Touch(key, w->since);
        return;
    }
    NoteKind(type);
    const int slot = slotOf ? slotOf(watcher) : -1;
    if (slot < 0)
        return; // nobody to tell: his sign-in is ending
    if (w == m_watchers.end())
        w = m_watchers.insert(watcher, Watcher());
    auto e = w->entries.find(key);
    if (e != w->entries.end() && !e->payload.isEmpty()) {
        // The newer state replaces the one that waits, in its place.
        e->payload = payload;
        return;
    }
    const qint64 at = Now();
    // Behind notices held for lack of room it waits its turn; else it goes
    // now when the spacing and his connection let it.
    if (w->held.empty() && (e == w->entries.end() || Spaced(*e, at)) && Fits(BacklogAt(slot), payload.size())) {
        Send(watcher, slot, key, w->entries[key], payload, at);
        Schedule();
        return;
    }
    if (!Hold(watcher, *w, key, payload)) {
        GoBehind(watcher, *w, {});
        Touch(key, w->since);
    }
    Schedule();
}

bool WatcherNotices::Hold(qint64 watcher, Watcher& w, const Key& key, const QByteArray& payload)
{
    if (m_waiting >= MAX_HELD)
        return false;
    Entry& e = w.entries[key];
    e.payload = payload;
    e.order = ++m_nextOrder;
    w.held.emplace(e.order, key);
    ++m_waiting;
    m_active.insert(watcher);
    return true;
}

void WatcherNotices::Send(qint64 watcher, int slot, const Key& key, Entry& e, const QByteArray& payload, qint64 at)
{
    e.sent = true;
    e.sentAt = at;
    m_sent.push_back({ watcher, key, at });
    if (send)
        send(watcher, slot, key.type, payload);
}

bool WatcherNotices::Holds(qint64 watcher, qint64 subject, uint32_t type) const
{
    const auto w = m_watchers.constFind(watcher);
    if (w == m_watchers.cend())
        return false;
    const auto e = w->entries.constFind(Key { subject, type });
    return e != w->entries.cend() && !e->payload.isEmpty();
}

bool WatcherNotices::IsBehind(qint64 watcher) const
{
    const auto w = m_watchers.constFind(watcher);
    return w != m_watchers.cend() && w->behind;
}

void WatcherNotices::Forget(qint64 watcher, qint64 subject)
{
    auto w = m_watchers.find(watcher);
    if (w == m_watchers.end())
        return;
    for (uint32_t type : m_kinds) {
        const auto e = w->entries.constFind(Key { subject, type });
        if (e == w->entries.cend())
            continue;
        if (!e->payload.isEmpty()) {
            w->held.erase(e->order);
            --m_waiting;
        }
        w->entries.erase(e);
    }
    if (w->held.empty())
        m_active.remove(watcher);
    Tidy(w);
}

void WatcherNotices::ForgetWatcher(qint64 watcher)
{
    const auto w = m_watchers.constFind(watcher);
    if (w == m_watchers.cend())
        return;
    m_waiting -= int(w->held.size());
    if (w->behind && --m_behind == 0)
        m_changedAt.clear();
    m_watchers.erase(w);
    m_active.remove(watcher);
}

int WatcherNotices::Waiting(qint64 watcher) const
{
    const auto w = m_watchers.constFind(watcher);
    return w == m_watchers.cend() ? 0 : int(w->held.size());
}

bool WatcherNotices::FlushWatcher(qint64 watcher, Watcher& w, qint64 at)
{
    const int slot = slotOf ? slotOf(watcher) : -1;
    if (slot < 0) {
        // Nobody to tell: his sign-in is ending.
        m_waiting -= int(w.held.size());
        w.held.clear();
        w.entries.clear();
        return false;
    }
    // Oldest first, so that a user whose notices keep coming never holds
    // back the others'. What only waits for the spacing is passed over:
    // it is no more than was sent him lately.
    int backlog = BacklogAt(slot);
    bool sent = false;
    bool stuck = false;
    for (auto h = w.held.begin(); h != w.held.end();) {
        const auto e = w.entries.find(h->second);
        if (!Spaced(*e, at)) {
            ++h;
            continue;
        }
        if (!Fits(backlog, e->payload.size())) {
            stuck = true;
            break;
        }
        const QByteArray payload = std::exchange(e->payload, QByteArray());
        backlog += frameBytes + int(payload.size());
        Send(watcher, slot, h->second, *e, payload, at);
        --m_waiting;
        sent = true;
        h = w.held.erase(h);
    }
    if (!stuck || sent) {
        w.stuckSince = 0;
    } else if (w.stuckSince == 0) {
        w.stuckSince = at;
    } else if (at - w.stuckSince >= BEHIND_MS) {
        // He has taken nothing for a while: what is held for him goes, and
        // he is told the state when he takes again.
        GoBehind(watcher, w, {});
        return false;
    }
    return !w.held.empty();
}

void WatcherNotices::GoBehind(qint64 watcher, Watcher& w, const std::vector<Key>& untold)
{
    if (w.behind) {
        // Behind already: what he was not told is a change after `since`.
        for (const Key& key : untold)
            Touch(key, w.since);
        return;
    }
    const qint64 at = Now();
    w.since = m_stamp;
    ++m_behind;
    w.behind = true;
    // What he was not told is his to be told as a change when he takes
    // again.
    for (const auto& h : w.held)
        Touch(h.second, w.since);
    for (const Key& key : untold)
        Touch(key, w.since);
    m_waiting -= int(w.held.size());
    w.held.clear();
    w.entries.clear();
    w.entries.squeeze();
    w.stuckSince = 0;
    w.lookAt = at + LOOK_MS;
    m_looks.push_back({ w.lookAt, watcher });
    m_active.remove(watcher);
    Schedule();
}

void WatcherNotices::CatchUp(qint64 watcher, Watcher& w, int slot, qint64 at)
{
    // What changed since he went behind, of those he watches: the cheaper
    // of going through his watches and going through the changes.
    std::vector<Key> untold;
    const QSet<qint64>* watched = watchedBy ? watchedBy(watcher) : nullptr;
    if (watched && !m_changedAt.isEmpty()) {
        if (qsizetype(watched->size()) * qsizetype(m_kinds.size()) <= m_changedAt.size()) {
            for (qint64 subject : *watched) {
                for (uint32_t type : m_kinds) {
                    const auto stamp = m_changedAt.constFind(Key { subject, type });
                    if (stamp != m_changedAt.cend() && *stamp > w.since)
                        untold.push_back(stamp.key());
                }
            }
        } else {
            for (auto stamp = m_changedAt.cbegin(); stamp != m_changedAt.cend(); ++stamp)
                if (*stamp > w.since && watched->contains(stamp.key().subject))
                    untold.push_back(stamp.key());
        }
    }
    w.behind = false;
    w.lookAt = 0;
    if (--m_behind == 0)
        m_changedAt.clear();
    // As much as his connection takes now; he knows the rest once he takes
    // it, or is behind again until then.
    int backlog = BacklogAt(slot);
    size_t told = 0;
    while (told < untold.size() && Fits(backlog, SMALL_NOTICE_BYTES)) {
        const Key key = untold[told];
        const QByteArray payload = current ? current(watcher, key.subject, key.type) : QByteArray();
        if (!payload.isEmpty()) {
            if (!Fits(backlog, payload.size()))
                break;
            backlog += frameBytes + int(payload.size());
            Send(watcher, slot, key, w.entries[key], payload, at);
        }
        ++told;
    }
    if (told < untold.size())
        GoBehind(watcher, w, std::vector<Key>(untold.begin() + qsizetype(told), untold.end()));
}

void WatcherNotices::LookAtBehind(qint64 at)
{
    while (!m_looks.empty() && m_looks.front().first <= at) {
        const auto [lookAt, watcher] = m_looks.front();
        m_looks.pop_front();
        auto w = m_watchers.find(watcher);
        if (w == m_watchers.end() || !w->behind || w->lookAt != lookAt)
            continue;
        // He is caught up once his connection has taken half of what it
        // may hold: a catch-up then sends at least that much, however
        // little he reads at a time.
        const int slot = slotOf ? slotOf(watcher) : -1;
        if (slot >= 0 && Fits(BacklogAt(slot), allowance / 2)) {
            CatchUp(watcher, *w, slot, at);
            Tidy(w);
            continue;
        }
        w->lookAt = at + LOOK_MS;
        m_looks.push_back({ w->lookAt, watcher });
    }
}

void WatcherNotices::PruneStamps()
{
    if (m_behind == 0) {
        m_changedAt.clear();
        m_changedAt.squeeze();
        return;
    }
    quint64 oldest = m_stamp;
    for (const auto& [lookAt, watcher] : m_looks) {
        const auto w = m_watchers.constFind(watcher);
        if (w != m_watchers.cend() && w->behind && w->lookAt == lookAt)
            oldest = std::min(oldest, w->since);
    }
    m_changedAt.removeIf([oldest](const QHash<Key, quint64>::iterator& stamp) { return *stamp <= oldest; });
    if (m_changedAt.capacity() > 64 && m_changedAt.size() < m_changedAt.capacity() / 4)
        m_changedAt.squeeze();
}

void WatcherNotices::Tidy(QHash<qint64, Watcher>::iterator w)
{
    if (!w->behind && w->held.empty() && w->entries.isEmpty())
        m_watchers.erase(w);
}

void WatcherNotices::Flush()
{
    // Subjects whose spacing ended: told once, of their state then, in
    // turn after those that wait already; the rest forgotten.
    const qint64 at = Now();
    FanOutQueued();
    std::vector<Key> due;
    for (auto told = m_toldAt.begin(); told != m_toldAt.end();) {
        if (at - *told < SPACING_MS) {
            ++told;
            continue;
        }
        if (m_changed.remove(told.key()))
            due.push_back(told.key());
        told = m_toldAt.erase(told);
    }
    for (const Key& key : due)
        FanOutOrQueue(key);
    const QSet<qint64> active = m_active;
    for (qint64 watcher : active) {
        auto w = m_watchers.find(watcher);
        if (w == m_watchers.end()) {
            m_active.remove(watcher);
        } else if (!FlushWatcher(watcher, *w, at)) {
            m_active.remove(watcher);
            Tidy(w);
        }
    }
    LookAtBehind(at);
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
            Tidy(w);
        }
    }
    if (at - m_prunedAt >= PRUNE_MS) {
        m_prunedAt = at;
        PruneStamps();
        // What was used long enough ago no longer counts.
        m_use.removeIf([this, at](const QHash<Key, Use>::iterator& use) { return UseOf(use.key(), at) < 1; });
    }
    Schedule();
}

void WatcherNotices::Schedule()
{
    const bool busy = !m_active.isEmpty() || !m_sent.empty() || !m_toldAt.isEmpty() || !m_queuedAs.isEmpty() || m_behind > 0;
    if (!busy && !m_use.isEmpty()) {
        // Quiet: whoever changes next starts afresh.
        m_use.clear();
        m_use.squeeze();
    }
    if (busy && !m_timer->isActive())
        m_timer->start();
    else if (!busy && m_timer->isActive())
        m_timer->stop();
}
