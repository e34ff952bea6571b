// What one run of the gateway stand-in is: where the server and its call
// nodes listen, how nodes answer probes, the scenario timings, the files it
// reads and writes, and the bounds that end the run.
#pragma once

#include <QString>
#include <QList>

struct NodeOptions
{
    QString address;
    int port = 0;           // TCP; probes and voice on port + 1000 (UDP)
    int weight = 0;         // sent in the node list; smaller is better
    int probeValue = 50;    // reported in each probe answer
    int probeDropPercent = 0;
    int probeDelayMs = 0;
};

struct GatewayOptions
{
    QString serverAddress = QStringLiteral("127.0.0.1");
    int serverPort = 10001;
    QList<NodeOptions> nodes;
    int groupID = 5;        // the node list item's value: the probe sessions' group
    QString database;       // the service's account store, for the card check
    QString eventLog;       // JSON lines; empty: standard output
    QString recordDir;      // WAV files of received voice; empty: none
    QString prompt;         // WAV played by the prompt scenario; empty: a tone
    QString planFile;       // JSON numbering plan; empty: the built-in plan
    int answerDelayMs = 1000;
    int noAnswerDelayMs = 5000;
    int hangUpDelayMs = 3000;
    int maxCalls = 0;       // 0: no bound
    int maxSeconds = 0;     // 0: no bound
};
