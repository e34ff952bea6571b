// The running service: the service channel (stand-alone kernel TCP server),
// the keep-alive registration on the relay port, a pair of UDP check
// servers, the session tokens of signed-in accounts, and the admin commands.
// Everything runs on the thread that calls Start.
#pragma once

#include "outside/corelogic/alonechannel.h"
#include "outside/corelogic/commkernelhost.h"
#include "service/admissionrules.h"
#include "service/conferencehub.h"
#include "service/requesthandler.h"
#include "service/serviceoptions.h"
#include "service/servicestore.h"

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>

class IBaseCommItemFuncComponent;

class ServiceHost
{
public:
    explicit ServiceHost(ServiceOptions options);
    ~ServiceHost();
    ServiceHost(const ServiceHost&) = delete;
    ServiceHost& operator=(const ServiceHost&) = delete;

    bool Start(QString* error);
    // Tells every signed-in user the service goes away (-15), then calls
    // `done` once the notices have had time to leave.
    void Shutdown(std::function<void()> done);

    ServiceStore& Store() { return m_store; }
    bool SetBroadcast(const QString& text);
    // Ends the sign-in of the account with `code` (its keep-alive hears it).
    bool Kick(const QString& login, int code);
    bool IsOnline(const QString& login);
    // Gives an account a presence (1 off line to 4 away) as if its client
    // had set it, and tells those who watch it; for trying a client with
    // many friends coming and going. False for an unknown account or state.
    bool AnnouncePresence(const QString& login, int presence);
    int ConferenceCount() const { return m_conferences.Count(); }
    QList<QByteArray> ConferenceIds() const { return m_conferences.Ids(); }
    // Ends every conference as broken; its members hear the code.
    void DropConferences();
    quint64 RelayedCount() const { return m_nRelayed; }
    // Ids one user watches, and users somebody watches.
    qsizetype WatchCount(qint64 watcher) const;
    qsizetype WatchedCount() const;

    static constexpr int LOST_ELSEWHERE = -15;
    static constexpr int LOST_SHUTDOWN = -15;

private:
    void OnChannelFrame(uint32_t type, const QByteArray& payload, int slot);
    // Sends a channel request's answers, after the session token of a
    // sign-in it made.
    void AnswerChannel(int slot, qint64 signedIn, const QList<QByteArray>& answers);
    // Hashes on a worker thread; the answers go out on this thread, to the
    // connection that asked if it is still there.
    void RunDeferred(int slot, RequestHandler::Deferred job);
    QString ChannelPeerAddress(int slot);
    // The admission rules of the options, with how long a connection may
    // stay before it is vouched for.
    AdmissionRules Admission(int vouchWaitMs) const;
    // The server's admission rules from the options.
    void ApplyAdmission(IBaseCommItemFuncComponent* server);
    // The connection signed in: admission spares it.
    void Trust(IBaseCommItemFuncComponent* server, int slot);
    void OnRelayFrame(uint32_t type, const QByteArray& payload, int slot);
    void SendFrame(IBaseCommItemFuncComponent* item, int slot, uint32_t type, const QByteArray& payload);
    void EndSession(qint64 user, int code);
    // Sets a user's presence and tells those who watch it.
    void SetPresence(qint64 user, int presence);
    // To those who watch the user; a hidden user's notices to his friends
    // only.
    void SendToWatchers(qint64 user, uint32_t type, const QByteArray& payload);
    // Whether the watcher may hear of the watched user's presence.
    bool MayWatch(qint64 watcher, qint64 watched);
    void Unwatch(qint64 watcher, qint64 watched);
    void DropWatches(qint64 watcher);
    bool TakeRelayAllowance(qint64 user);
    bool StartUdpCheck(QString* error);

    ServiceOptions m_options;
    ServiceStore m_store;
    RequestHandler m_handler;
    CommKernelHost m_channelKernel;
    CommKernelHost m_relayKernel;
    ConferenceHub m_conferences;
    AloneChannel m_channelReceiver;
    AloneChannel m_relayReceiver;
    IBaseCommItemFuncComponent* m_pChannelServer = nullptr;
    int m_channelIndex = -1;
    int m_channelCheck = -1;
    // Counts the connections a channel slot has seen closed: an answer
    // computed elsewhere goes only to the connection that asked.
    QHash<int, quint64> m_channelEpoch;
    // Password hashing, off the event thread; the context carries the
    // results back and drops them once the host is gone.
    QThreadPool m_workers;
    std::unique_ptr<QObject> m_context;
    IBaseCommItemFuncComponent* m_pRelayServer = nullptr;
    QHash<int, qint64> m_channelUser;  // service-channel peer slot -> asker
    QHash<QByteArray, qint64> m_tokenUser;
    QHash<qint64, QByteArray> m_userToken;
    QHash<qint64, int> m_userRelay;    // account -> relay peer slot
    QHash<int, qint64> m_relayUser;
    QHash<qint64, int> m_presence;
    QHash<qint64, QSet<qint64>> m_watchers; // watched -> watchers
    QHash<qint64, QSet<qint64>> m_watching; // watcher -> watched
    QHash<qint64, QByteArray> m_profiles;   // the own profile a signed-in user last sent
    QHash<qint64, QPair<qint64, int>> m_relayAllowance; // user -> (second, messages in it)
    quint64 m_nRelayed = 0;
};
