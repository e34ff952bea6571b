// Notices of state (a user's presence, that his profile changed) waiting for
// the users who watch him. A notice is state, not a message: a newer notice
// about the same user, of the same kind, replaces one still waiting for a
// watcher. Notices go to the watcher's relay connection only while what
// waits there for him to read stays within the allowance the owner gives
// (the service gives the relay's pipe, 32 KB, the bound its messages to him
// keep too), and one notice of a kind about a user at most every
// SPACING_MS: the rest are held here, newest only, and leave oldest first
// as his connection takes what it was given (a timer looks while any are
// held). On the side of the user who changes, his watchers are told at
// most once per SPACING_MS and once after his last change, of his state as
// it is then, so however fast he changes the service fans out no more
// often.
//
// What is held for watchers who take nothing is bounded for the whole
// service, not per watcher: at most MAX_HELD notices for all of them
// together. A watcher whose connection took nothing for BEHIND_MS while
// notices were held for him, or for whom one more would be held past
// MAX_HELD, is behind: what was held for him goes, and from then on nothing
// is held for him at all; the service keeps only when he went behind, and
// when each user's state of each kind last changed (while anybody is
// behind). His connection is looked at every LOOK_MS; once it has taken
// half of what it may hold he is caught up: told the state, as it is then,
// of each user he watches whose state changed since he went behind, as
// much as his connection takes (the owner says what he is to be told, and
// nothing when he knows it already), and behind again with the rest until
// the next look. So what the service holds for watchers who never read is
// a few words each, however many users they watch and however often those
// change, and a flush costs what it sends and the watchers it looks at, not
// what waits.
//
// Runs on the service's event thread; owned by the service host, which
// tells it when a watch or a watcher's sign-in ends.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QtGlobal>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTimer;

class WatcherNotices
{
public:
    WatcherNotices();
    ~WatcherNotices();
    WatcherNotices(const WatcherNotices&) = delete;
    WatcherNotices& operator=(const WatcherNotices&) = delete;

    // The watcher's relay connection (-1 when he has none).
    std::function<int(qint64 watcher)> slotOf;
    // Bytes waiting at that connection for him to read (-1 when it is not
    // in use).
    std::function<int(int slot)> backlogOf;
    // Hands a notice for the watcher to his connection.
    std::function<void(qint64 watcher, int slot, uint32_t type, const QByteArray& payload)> send;
    // What may wait for one watcher before a notice is held back, counting
    // `frameBytes` around each notice's payload: the relay's pipe.
    int allowance = 32 * 1024;
    int frameBytes = 0;
    // Clock in milliseconds (tests move it); a steady one when unset.
    std::function<qint64()> now;

    // Tells the watchers of the subject his state of that kind (reading it
    // as it is then), through Post; returns what else it cost, in units
    // (below): one for each watcher it looked at, LOOKUP_UNITS for each
    // look-up in the store and LOOKUP_ROW_UNITS for each row it read.
    std::function<int(qint64 subject, uint32_t type)> fanOut;
    // How many watch the subject (what his fan-out is expected to cost).
    std::function<int(qint64 subject)> watchersOf;
    // Clock in nanoseconds of the time the service's thread spends on
    // fan-outs (tests give one of their own); a steady one when unset.
    std::function<qint64()> workClock;
    // For catching up a watcher who was behind: the ids he watches (none
    // for null), and the notice of the kind about the subject he is to be
    // told now (empty when there is nothing he does not know already).
    std::function<const QSet<qint64>*(qint64 watcher)> watchedBy;
    std::function<QByteArray(qint64 watcher, qint64 subject, uint32_t type)> current;

    // The subject's state of the kind changed: his watchers are told now,
    // or, when they were told less than SPACING_MS ago, once at its end
    // (however often it changed meanwhile): a user who changes as fast as
    // he can costs the service one fan-out per spacing, not one per change.
    // Fan-outs cost at most POSTS_PER_FLUSH notices' worth of work every
    // FLUSH_MS, and at most FAN_OUT_MS of the thread's time (a fan-out
    // under way is finished). A notice posted is NOTICE_UNITS units of
    // work; one only noted for a watcher who is behind, or a watcher looked
    // at, is one unit; a look-up in the store LOOKUP_UNITS. The fan-outs
    // past it wait their turn, each told of the state as it is when its
    // turn comes. So however many change at once, and whoever watches
    // them, telling their watchers takes a bounded share of the event
    // thread, and the rest of the service (what users send, sign-ins) is
    // not kept waiting behind it. The turns alternate: the cheapest that
    // waits (what his watchers' notices and his last fan-out cost, and what
    // his fan-outs of the kind cost lately, counting for half as much every
    // USE_HALF_LIFE_MS), then the one that waited longest. So users who
    // change all the time, or all at once, or have many watchers or
    // friends, never hold back the change of one who costs less, and no
    // fan-out waits behind cheaper ones for longer than half the bound
    // takes to tell those that came before it.
    void Changed(qint64 subject, uint32_t type);
    // A notice of `type` about `subject` for the watcher: sent now when it
    // may go, else held here, replacing one of the same kind about the same
    // subject; for a watcher who is behind, only noted as a change he is to
    // be told of when he takes again.
    void Post(qint64 watcher, qint64 subject, uint32_t type, const QByteArray& payload);
    // Whether a notice of the kind about the subject is held for the
    // watcher (a newer one then replaces it).
    bool Holds(qint64 watcher, qint64 subject, uint32_t type) const;
    // Whether the watcher is behind.
    bool IsBehind(qint64 watcher) const;
    // The watcher no longer watches the subject: what waited about him goes.
    void Forget(qint64 watcher, qint64 subject);
    // The watcher's sign-in ended: all that waited for him goes.
    void ForgetWatcher(qint64 watcher);
    // Notices held for the watcher, and for everybody; watchers behind.
    int Waiting(qint64 watcher) const;
    int Waiting() const { return m_waiting; }
    int Behind() const { return m_behind; }
    // Sends what may go now (the timer calls it too).
    void Flush();

    // One notice of a kind about a user reaches a watcher at most this
    // often; a person cannot tell, a link is spared a stream of stale state.
    static constexpr int SPACING_MS = 100;
    static constexpr int FLUSH_MS = 50;
    static constexpr int POSTS_PER_FLUSH = 8192;
    static constexpr int FAN_OUT_MS = 10;
    static constexpr int NOTICE_UNITS = 16;
    static constexpr int LOOKUP_UNITS = 128;
    static constexpr int LOOKUP_ROW_UNITS = 2;
    static constexpr int USE_HALF_LIFE_MS = 5000;
    // Notices held for all watchers together.
    static constexpr int MAX_HELD = 16384;
    // How long a watcher's connection may take nothing while notices are
    // held for him before he is behind, and how often the connection of
    // one behind is looked at.
    static constexpr int BEHIND_MS = 1000;
    static constexpr int LOOK_MS = 250;

private:
    struct Key {
        qint64 subject;
        uint32_t type;
        bool operator==(const Key& o) const { return subject == o.subject && type == o.type; }
    };
    friend size_t qHash(const Key& k, size_t seed) { return qHashMulti(seed, k.subject, k.type); }
    // A notice held for one key (when `payload` is not empty), and when the
    // last notice of it left (kept while the spacing needs it).
    struct Entry {
        QByteArray payload;
        bool sent = false;
        qint64 sentAt = 0;
        quint64 order = 0;
    };
    struct Watcher {
        QHash<Key, Entry> entries;
        // The held notices, oldest first (by their order).
        std::map<quint64, Key> held;
        // Since when his connection took nothing while notices were held
        // (0 while it takes).
        qint64 stuckSince = 0;
        // Behind: changes stamped after `since` are his to be told; his
        // connection is looked at again at `lookAt`.
        bool behind = false;
        quint64 since = 0;
        qint64 lookAt = 0;
    };

    qint64 Now() const { return now ? now() : m_clock.elapsed(); }
    // Whether a notice of the key may go at `at` as far as the spacing goes.
    static bool Spaced(const Entry& e, qint64 at) { return !e.sent || at - e.sentAt >= SPACING_MS; }
    // Bytes waiting at the slot (-1 when it is not in use), and whether a
    // notice of the size fits behind them.
    int BacklogAt(int slot) const { return backlogOf ? backlogOf(slot) : -1; }
    bool Fits(int backlog, qsizetype bytes) const
    {
        return backlog >= 0 && qint64(backlog) + bytes + frameBytes <= allowance;
    }
    void Send(qint64 watcher, int slot, const Key& key, Entry& e, const QByteArray& payload, qint64 at);
    // Holds the notice for the watcher; false when that would pass
    // MAX_HELD (he is then behind).
    bool Hold(qint64 watcher, Watcher& w, const Key& key, const QByteArray& payload);
    // Sends what of the watcher's held notices may go; he goes behind when
    // his connection has taken nothing for too long. False when nothing is
    // held for him any more.
    bool FlushWatcher(qint64 watcher, Watcher& w, qint64 at);
    // Drops what was held for him; from now on he is told the changes (and
    // those `untold` keys) when he takes again.
    void GoBehind(qint64 watcher, Watcher& w, const std::vector<Key>& untold);
    // A watcher behind whose connection takes again: he is told, as his
    // connection takes it, the state of what changed since he went behind;
    // behind again with the rest when it takes no more now.
    void CatchUp(qint64 watcher, Watcher& w, int slot, qint64 at);
    void NoteKind(uint32_t type);
    // Whether a fan-out may start now, as far as the posts' bound goes.
    bool MayFanOut();
    // Tells the key's watchers now, or queues it when its turn has not come.
    void FanOutOrQueue(const Key& key);
    void FanOut(const Key& key);
    // What the key's fan-outs cost lately, as it counts at `at`.
    double UseOf(const Key& key, qint64 at) const;
    qint64 WorkNow() const;
    // Fan-outs that waited, in turn, as far as the bound lets them.
    void FanOutQueued();
    // Stamps a change of the key (noted only while somebody is behind).
    void Stamp(const Key& key);
    // Notes the key as changed after `since`, for a watcher behind since.
    void Touch(const Key& key, quint64 since);
    // Looks at the connections of those behind that are due.
    void LookAtBehind(qint64 at);
    // Forgets stamps nobody behind needs any more.
    void PruneStamps();
    // Removes a watcher with nothing left.
    void Tidy(QHash<qint64, Watcher>::iterator w);
    void Schedule();

    QElapsedTimer m_clock;
    quint64 m_nextOrder = 0;
    int m_waiting = 0;
    int m_behind = 0;
    QHash<qint64, Watcher> m_watchers;
    // Watchers with notices held or a catch-up under way.
    QSet<qint64> m_active;
    // Watchers behind, by when to look at their connections (an entry
    // whose watcher no longer looks then is skipped).
    std::deque<std::pair<qint64, qint64>> m_looks;
    // While somebody is behind: when each key last changed, on one clock of
    // stamps with the watchers' `since`; and the kinds seen.
    quint64 m_stamp = 0;
    QHash<Key, quint64> m_changedAt;
    std::vector<uint32_t> m_kinds;
    qint64 m_prunedAt = 0;
    // Subjects whose watchers were told lately (when), and those whose
    // change waits for the end of the spacing.
    QHash<Key, qint64> m_toldAt;
    QSet<Key> m_changed;
    // Fan-outs past the bound (each key once), by what they are expected
    // to cost and then as they came, and as they came; the kind of the
    // next turn; what each key's fan-outs cost (in units, as it counted
    // when it last went out, and when that was), and its last one.
    std::map<std::pair<double, quint64>, Key> m_byCost;
    std::map<quint64, std::pair<double, quint64>> m_byArrival;
    QHash<Key, std::pair<double, quint64>> m_queuedAs;
    bool m_cheapestNext = true;
    struct Use {
        double units = 0;
        qint64 at = 0;
        qint64 last = 0;
    };
    QHash<Key, Use> m_use;
    quint64 m_arrivals = 0;
    // The work done since `m_windowAt` (units, and nanoseconds of the work
    // clock), and the units posts made in all.
    qint64 m_windowAt = 0;
    qint64 m_windowUnits = 0;
    qint64 m_windowNs = 0;
    quint64 m_postUnits = 0;
    // Notices sent lately, oldest first: their entries are kept only to
    // keep the spacing.
    struct Sent {
        qint64 watcher;
        Key key;
        qint64 sentAt;
    };
    std::deque<Sent> m_sent;
    std::unique_ptr<QTimer> m_timer;
};
