// Base of the chat's live tests: the local service running on the test's own
// loopback address with the test's accounts, and chat peers (chatlive_peer
// processes, each a real communication manager and chat manager) that sign
// in to it.
#pragma once

#include "tests/client/bridge/live/liveservice.h"
#include "tests/client/bridge/live/peerprocess.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

inline QString Program()
{
    return QStringLiteral(CHATLIVE_PEER_PROGRAM);
}

class ChatLiveTest : public ::testing::Test
{
protected:
    ChatLiveTest(const char* address, const char* seedJson)
        : m_address(QString::fromLatin1(address))
        , m_service(m_address, QByteArray(seedJson))
    {
    }

    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "chat_live_test";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        ASSERT_TRUE(m_service.Start()) << m_service.Output().toStdString();
    }

    // Signs a started peer in: `login` is "<login id> <password>".
    static void LogIn(PeerProcess& peer, const char* login)
    {
        peer.Send(QStringLiteral("login %1").arg(QLatin1String(login)));
        ASSERT_TRUE(peer.WaitFor(QStringLiteral("logined 0"), 30000)) << peer.Lines().join('\n').toStdString();
    }

    // Starts the peer on the service's address and signs it in.
    void SignIn(PeerProcess& peer, const char* login)
    {
        ASSERT_TRUE(peer.Start(Program(), m_address)) << peer.Lines().join('\n').toStdString();
        LogIn(peer, login);
    }

    const QString m_address;
    LiveService m_service;
};
