// Which scenario a dialled number plays at the gateway stand-in. The built-in
// plan: 100 answer and echo, 101 answer and play a prompt, 200 port busy, 300
// no answer, 400 blocked number, 500 answer then far-end hang-up, 600 answer
// then the node connection closes. A JSON file {"number": "scenario", ...}
// replaces it; numbers are matched exactly as sent ('-' and spaces
// included). Any other number is answered with echo.
#pragma once

#include <QHash>
#include <QString>

enum class CallScenario {
    AnswerEcho,
    AnswerPrompt,
    Busy,
    NoAnswer,
    Blocked,
    FarEndHangUp,
    NodeClose,
};

class NumberingPlan
{
public:
    NumberingPlan();
    // False with a reason on a malformed file or an unknown scenario name.
    bool Load(const QString& path, QString* error);
    CallScenario ScenarioOf(const QString& number) const;

    static QString NameOf(CallScenario scenario);
    // False when the name is none of NameOf's.
    static bool FromName(const QString& name, CallScenario* scenario);

private:
    QHash<QString, CallScenario> m_plan;
};
