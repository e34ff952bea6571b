/*
 * Decides which scenario a dialled number plays. The constructor fills m_plan with the built-in
 * numbers, Load replaces the whole plan from a JSON file, and ScenarioOf looks a number up. One
 * table translates between scenarios and names in both directions, so Load accepts just the names
 * that NameOf gives out.
 */
#include "service/gateway/numberingplan.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <utility>

namespace {

// A scenario without a row here has no name: NameOf returns an empty string for it and a plan file
// cannot choose it.
constexpr std::array<std::pair<CallScenario, const char*>, 7> NAMES { {
    { CallScenario::AnswerEcho, "echo" },
    { CallScenario::AnswerPrompt, "prompt" },
    { CallScenario::Busy, "busy" },
    { CallScenario::NoAnswer, "no-answer" },
    { CallScenario::Blocked, "blocked" },
    { CallScenario::FarEndHangUp, "far-hang-up" },
    { CallScenario::NodeClose, "node-close" },
} };

// A plan file is a handful of numbers, not a phone book.
constexpr qint64 MAX_PLAN_BYTES = 64 * 1024;

} // namespace

NumberingPlan::NumberingPlan()
{
    m_plan = {
        { QStringLiteral("100"), CallScenario::AnswerEcho },
        { QStringLiteral("101"), CallScenario::AnswerPrompt },
        { QStringLiteral("200"), CallScenario::Busy },
        { QStringLiteral("300"), CallScenario::NoAnswer },
        { QStringLiteral("400"), CallScenario::Blocked },
        { QStringLiteral("500"), CallScenario::FarEndHangUp },
        { QStringLiteral("600"), CallScenario::NodeClose },
        // The same scenarios as numbers that the client's dial page takes
        // (it dials four digits at least).
        { QStringLiteral("1000"), CallScenario::AnswerEcho },
        { QStringLiteral("1010"), CallScenario::AnswerPrompt },
        { QStringLiteral("2000"), CallScenario::Busy },
        { QStringLiteral("3000"), CallScenario::NoAnswer },
        { QStringLiteral("4000"), CallScenario::Blocked },
        { QStringLiteral("5000"), CallScenario::FarEndHangUp },
        { QStringLiteral("6000"), CallScenario::NodeClose },
    };
}

// The new plan is built aside and moved into m_plan only when each entry is good, so a failed Load
// keeps the plan that was in force. The error pointer is written without a check and must not be
// null.
bool NumberingPlan::Load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the numbering plan %1: %2").arg(path, file.errorString());
        return false;
    }
    // Checked before readAll, so an oversized file is not pulled into memory. Exactly 65536 bytes
    // still pass.
    if (file.size() > MAX_PLAN_BYTES) {
        *error = QStringLiteral("the numbering plan %1 is larger than %2 bytes").arg(path).arg(MAX_PLAN_BYTES);
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    // This also refuses valid JSON with an array at the top, although the parser reports no error
    // then.
    if (!doc.isObject()) {
        *error = QStringLiteral("the numbering plan %1 is not a JSON object: %2").arg(path, parse.errorString());
        return false;
    }
    QHash<QString, CallScenario> plan;
    const QJsonObject o = doc.object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        CallScenario s;
        // A value that is not a string, such as 200 without quotes, turns into an empty string
        // here, matches no name and fails the whole file.
        if (!FromName(it.value().toString(), &s)) {
            *error = QStringLiteral("the numbering plan gives %1 an unknown scenario").arg(it.key());
            return false;
        }
        plan.insert(it.key(), s);
    }
    // Nothing is merged: a built-in number that the file leaves out falls back to echo.
    m_plan = std::move(plan);
    return true;
}

CallScenario NumberingPlan::ScenarioOf(const QString& number) const
{
    return m_plan.value(number, CallScenario::AnswerEcho);
}

QString NumberingPlan::NameOf(CallScenario scenario)
{
    for (const auto& [s, name] : NAMES)
        if (s == scenario)
            return QString::fromLatin1(name);
    return {};
}

// The comparison is case-sensitive: "busy" is found, "Busy" is not. On failure the output is left
// untouched.
bool NumberingPlan::FromName(const QString& name, CallScenario* scenario)
{
    for (const auto& [s, n] : NAMES) {
        if (name == QLatin1String(n)) {
            *scenario = s;
            return true;
        }
    }
    return false;
}
