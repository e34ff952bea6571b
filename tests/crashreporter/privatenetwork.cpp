/*
 * Moves the process into a fresh network namespace and keeps the outcome as text, so that a test
 * can ask later why the set-up failed.
 */
#include "tests/crashreporter/privatenetwork.h"

#include <sched.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
QString g_problem = QStringLiteral("not entered");
}

void PrivateNetwork::Enter()
{
    if (unshare(CLONE_NEWNET) != 0) {
        g_problem = QStringLiteral("unshare(CLONE_NEWNET): %1 (the tests need root)")
                        .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // A new namespace starts with its loopback down.
    if (std::system("ip link set lo up") != 0) {
        g_problem = QStringLiteral("the loopback interface could not be brought up");
        return;
    }
    g_problem.clear();
}

QString PrivateNetwork::Problem()
{
    return g_problem;
}
