// A private network namespace for the test process, with only its loopback
// up: fixed ports such as 21 are then the test's own.
#pragma once

#include <QString>

class PrivateNetwork
{
public:
    // Call first in main, while the process has one thread.
    static void Enter();
    // Empty when the namespace is in place, else why not.
    static QString Problem();
};
