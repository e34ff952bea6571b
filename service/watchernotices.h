// Notices of state (a user's presence, that his profile changed) waiting for
// the users who watch him. A notice is state, not a message: a newer notice
// about the same user, of the same kind, replaces one still waiting for a
// watcher, so what waits here for one watcher is bounded by how many users
// he watches, however often they change. Notices go to the watcher's relay
// connection only while what waits there for him to read stays within the
// allowance the owner gives (no sender's notices may make his backlog pass
// what the relay allows one sender), and one notice of a kind about a user
// at most every SPACING_MS: the rest wait here and leave, newest only, when
// the backlog drains (a timer looks while any wait). On the side of the
// user who changes, his watchers are told at most once per SPACING_MS and
// once after his last change, of his state as it is then, so however fast
// he changes the service fans out no more often.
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
#include <memory>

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
    // Hands a frame to the connection.
    std::function<void(int slot, uint32_t type, const QByteArray& payload)> send;
    // What may wait for one watcher before a notice is held back, counting
    // `frameBytes` around each notice's payload.
    int allowance = 128 * 1024;
    int frameBytes = 0;
    // Clock in milliseconds (tests move it); a steady one when unset.
    std::function<qint64()> now;

    // Tells the watchers of the subject his state of that kind (reading it
    // as it is then).
    std::function<void(qint64 subject, uint32_t type)> fanOut;

    // The subject's state of the kind changed: his watchers are told now,
    // or, when they were told less than SPACING_MS ago, once at its end
    // (however often it changed meanwhile): a user who changes as fast as
    // he can costs the service one fan-out per spacing, not one per change.
    void Changed(qint64 subject, uint32_t type);
    // A notice of `type` about `subject` for the watcher: sent now when it
    // may go, else it waits here, replacing one of the same kind about the
    // same subject.
    void Post(qint64 watcher, qint64 subject, uint32_t type, const QByteArray& payload);
    // The watcher no longer watches the subject: what waited about him goes.
    void Forget(qint64 watcher, qint64 subject);
    // The watcher's sign-in ended: all that waited for him goes.
    void ForgetWatcher(qint64 watcher);
    // Notices waiting for the watcher, and for everybody.
    int Waiting(qint64 watcher) const;
    int Waiting() const;
    // Sends what may go now (the timer calls it too).
    void Flush();

    // One notice of a kind about a user reaches a watcher at most this
    // often; a person cannot tell, a link is spared a stream of stale state.
    static constexpr int SPACING_MS = 100;
    static constexpr int FLUSH_MS = 50;

private:
    struct Key {
        qint64 subject;
        uint32_t type;
        bool operator==(const Key& o) const { return subject == o.subject && type == o.type; }
    };
    friend size_t qHash(const Key& k, size_t seed) { return qHashMulti(seed, k.subject, k.type); }
    // What waits for one key (empty when nothing does), and when the last
    // notice of it left.
    struct Entry {
        QByteArray payload;
        bool sent = false;
        qint64 sentAt = 0;
        quint64 order = 0;
    };
    struct Watcher {
        QHash<Key, Entry> entries;
        int waiting = 0;
    };

    qint64 Now() const { return now ? now() : m_clock.elapsed(); }
    // Whether a notice of the key may go at `at` as far as the spacing goes.
    static bool Spaced(const Entry& e, qint64 at) { return !e.sent || at - e.sentAt >= SPACING_MS; }
    // Whether a notice of the size may go to the slot now.
    bool HasRoom(int slot, int bytes) const;
    // Sends what of the watcher's notices may go; drops what is no longer
    // needed to keep the spacing. False when the watcher has none left.
    bool FlushWatcher(qint64 watcher, Watcher& w);
    void Schedule();

    QElapsedTimer m_clock;
    quint64 m_nextOrder = 0;
    int m_waiting = 0;
    QHash<qint64, Watcher> m_watchers;
    // Watchers for whom a notice waits.
    QSet<qint64> m_held;
    // Subjects whose watchers were told lately (when), and those whose
    // change waits for the end of the spacing.
    QHash<Key, qint64> m_toldAt;
    QSet<Key> m_changed;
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
