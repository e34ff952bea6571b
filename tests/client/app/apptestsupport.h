// Shared pieces of the main-window tests: a recorder of the slots that run
// for a signal (through the toolkit's signal-spy hooks, which see the
// connections made by signature), argument buffers for emitting any signal
// of the managers, and a fixture that builds a fresh main window over a
// clean hub and settings store.
#pragma once

#include "interfaces/logicrecords.h"
#include "client/app/mainframe.h"
#include "tests/client/app/mainframeprobe.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Slots entered directly by an emission (not the ones they call in turn) on
// the thread that made the recorder. The toolkit's hooks see every thread's
// slots; those of its own threads (the network thread fetching the media
// page after a sign-in) are neither recorded nor taken for callers.
class SlotRecorder
{
public:
    struct Call
    {
        QObject* receiver;
        QByteArray slot;
    };
    SlotRecorder();
    ~SlotRecorder();
    std::vector<Call> Take();
};

// Emits `signal` (normalised signature) of `sender` with empty values of
// its argument types. False when the sender has no such signal or an
// argument type is unknown.
bool EmitWithEmptyArgs(QObject* sender, const QByteArray& signal);

// Settings store emptied and seeded, hub back to a signed-out client.
void ResetClient();

class MainFrameTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Does what a successful login leaves behind, then reports it as the
    // communication manager would.
    void SignIn(const QString& account, const QString& nickname, int picture = 3, int presence = 3);
    static StructFriendInfo Person(int unitId, const QString& loginId, const QString& nickname, int picture);
    // The window's insides.
    MainFrameProbe probe() const { return MainFrameProbe(*frame); }

    std::unique_ptr<MainFrame> frame;
    QStringList trace;
    QStringList sounds;
    int quits = 0;
};
