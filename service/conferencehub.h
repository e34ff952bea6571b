// Conferences on the service's conference port: signed-in users (by their
// session token) create one and get a random 16-byte id, join with the id,
// hear who is there and who comes and goes, and pass voice to every other
// member unmixed. A conference goes when its creator ends it, when its last
// member leaves, or when nobody joins within a minute.
#pragma once

#include "alonechannel.h"
#include "commkernelhost.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QPair>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class IBaseCommItemFuncComponent;

class ConferenceHub
{
public:
    ConferenceHub();
    ~ConferenceHub();
    ConferenceHub(const ConferenceHub&) = delete;
    ConferenceHub& operator=(const ConferenceHub&) = delete;

    bool Start(const QString& address, int port, QString* error);
    void Stop();

    // The account of a session token (0 for none).
    std::function<qint64(const QByteArray& token)> userOfToken;

    int Count() const { return int(m_conferences.size()); }
    // Ends every conference with the code (the service going away).
    void EndAll(int code);

    static constexpr int UNUSED_LIFETIME_MS = 60000;
    static constexpr int MAX_PER_CREATOR = 4;

private:
    struct Member {
        int slot = -1;
        QByteArray nickname;
    };
    struct Conference {
        qint64 creator = 0;
        QHash<qint64, Member> members;
        QElapsedTimer idle; // since it had no members
    };

    void OnFrame(uint32_t type, const QByteArray& payload, int slot);
    void Send(int slot, uint32_t type, const QByteArray& payload);
    void Leave(int slot);
    void End(const QByteArray& id, int code);
    void Sweep();

    CommKernelHost m_kernel;
    AloneChannel m_receiver;
    IBaseCommItemFuncComponent* m_pServer = nullptr;
    QHash<QByteArray, Conference> m_conferences;
    QHash<int, QPair<QByteArray, qint64>> m_slotMember; // slot -> (conference, member)
    QHash<int, QByteArray> m_creatorSlots; // slot -> the conference it created last
    std::unique_ptr<QTimer> m_sweep;
};
