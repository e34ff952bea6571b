// The IP-call module's command text, its event texts and the node choice
// rules, as tables.
#include "darvic/darviccommand.h"
#include "darvic/darvicevents.h"
#include "darvic/nodechoice.h"
#include "interfaces/idarvicsink.h"

#include <gtest/gtest.h>

using darvic::DarvicCommand;
using darvic::NodeChoice;

namespace {

// The defaults let a row for a refused command give just the command and false. The strings are
// held as bare pointers, so what they point at has to outlive the test run: literals do, and so do
// the namespace-scope strings below.
struct ParseCase {
    const char16_t* command;
    bool ok;
    const char16_t* server = u"";
    const char16_t* account = u"";
    const char16_t* password = u"";
    const char16_t* showNumber = u"";
    const char16_t* number = u"";
};

class DarvicCommandParse : public testing::TestWithParam<ParseCase> {
};

TEST_P(DarvicCommandParse, ReadsTheFiveFields)
{
    const ParseCase& c = GetParam();
    DarvicCommand::Call call;
    ASSERT_EQ(DarvicCommand::Parse(c.command, &call), c.ok);
    // A refused command ends here, so the table says nothing about what Parse leaves in call after
    // a failure.
    if (!c.ok)
        return;
    EXPECT_EQ(call.server, c.server);
    EXPECT_EQ(call.account, c.account);
    EXPECT_EQ(call.password, c.password);
    EXPECT_EQ(call.showNumber, c.showNumber);
    EXPECT_EQ(call.number, c.number);
}

// One character over the 255 that Parse accepts. It has to stand above the two commands built from
// it, because namespace-scope objects of one source file are initialised in the order they are
// written.
const std::u16string LONG_NUMBER(256, u'7');
const std::u16string LONG_NUMBER_COMMAND = u"-s-a-p-9-" + LONG_NUMBER;
// substr(1) drops one of the 256 sevens, which leaves exactly 255.
const std::u16string MAX_NUMBER_COMMAND = u"-s-a-p-9-" + LONG_NUMBER.substr(1);

INSTANTIATE_TEST_SUITE_P(Cases, DarvicCommandParse,
    testing::Values(ParseCase { u"-127.0.0.1-420042-secret-999-100", true, u"127.0.0.1", u"420042", u"secret", u"999",
                        u"100" },
        // A 15-character password is cut to 11.
        ParseCase { u"-srv-acct-123456789012345-999-100", true, u"srv", u"acct", u"12345678901", u"999", u"100" },
        // The number keeps its '-'.
        ParseCase { u"-srv-acct-pw-999-010-5551234", true, u"srv", u"acct", u"pw", u"999", u"010-5551234" },
        // Escaped '-' and '\' inside account and password stay in their field.
        ParseCase { u"-srv-a\\-b-p\\-w\\\\-999-100", true, u"srv", u"a-b", u"p-w\\", u"999", u"100" },
        // A lone '\' is kept as it stands.
        ParseCase { u"-srv-a\\b-pw-999-100", true, u"srv", u"a\\b", u"pw", u"999", u"100" },
        // An empty number is a field (the gateway reports it).
        ParseCase { u"-srv-acct-pw-999-", true, u"srv", u"acct", u"pw", u"999", u"" },
        ParseCase { u"-srv-acct-pw-999", false },
        ParseCase { u"-srv-acct", false },
        ParseCase { u"no dash", false },
        ParseCase { u"", false },
        // A number over 255 characters is refused rather than cut.
        ParseCase { LONG_NUMBER_COMMAND.c_str(), false }));

// The accepting side of the length limit; the last row of the table above, one character longer,
// is the refusing side.
TEST(DarvicCommand, ANumberOfExactly255CharactersIsKept)
{
    DarvicCommand::Call call;
    ASSERT_TRUE(DarvicCommand::Parse(MAX_NUMBER_COMMAND.c_str(), &call));
    EXPECT_EQ(call.number.size(), 255u);
}

TEST(DarvicCommand, EscapedFieldsRoundTrip)
{
    const std::u16string account = u"a-b\\c";
    // A '-' at both ends is the hardest place for it: unescaped, it would read as empty fields and
    // shift everything behind it.
    const std::u16string password = u"-p-";
    // The number is joined in without escaping, because Parse takes the whole rest of the command
    // as the number and so keeps its '-'.
    const std::u16string command = u"-srv-" + DarvicEscapeField(account) + u"-" + DarvicEscapeField(password)
        + u"-999-010-123";
    DarvicCommand::Call call;
    ASSERT_TRUE(DarvicCommand::Parse(command.c_str(), &call));
    EXPECT_EQ(call.account, account);
    EXPECT_EQ(call.password, password);
    EXPECT_EQ(call.number, u"010-123");
}

struct TokenCase {
    const char16_t* command;
    std::vector<std::u16string> fields;
};

class DarvicCommandTokens : public testing::TestWithParam<TokenCase> {
};

TEST_P(DarvicCommandTokens, SplitsAtDashes)
{
    EXPECT_EQ(DarvicCommand::Tokenise(GetParam().command), GetParam().fields);
}

// The 200 characters are expected back as 127: the other 73 are dropped, not carried into a field
// of their own. The lone y at the end is too short for a last piece and gives no field.
const std::u16string LONG_FIELD = u"-" + std::u16string(200, u'x') + u"-y";

// A closing '-' makes even a one-character piece count: -property-dtmf-5- yields the 5, while the
// same text without the final '-' loses it. A command without any '-' and a null pointer both give
// an empty list.
INSTANTIATE_TEST_SUITE_P(Cases, DarvicCommandTokens,
    testing::Values(TokenCase { u"-property-dtmf-5-", { u"property", u"dtmf", u"5" } },
        TokenCase { u"-property-dtmf-123-", { u"property", u"dtmf", u"123" } },
        TokenCase { u"-property-dtmf", { u"property", u"dtmf" } },
        // A last piece shorter than two characters is no field.
        TokenCase { u"-property-dtmf-5", { u"property", u"dtmf" } },
        TokenCase { u"-a", {} },
        TokenCase { u"nothing", {} },
        TokenCase { nullptr, {} },
        TokenCase { LONG_FIELD.c_str(), { std::u16string(127, u'x') } }));

TEST(DarvicEvents, TextsFollowTheTable)
{
    EXPECT_EQ(darvic::DarvicEvents::Text(18), u"该电话号码已经被屏蔽了！");
    EXPECT_EQ(darvic::DarvicEvents::Text(107), u"开始到中心验证付费卡信息");
    EXPECT_EQ(darvic::DarvicEvents::Text(0), u"验证付费卡完成，开始呼叫...");
    // Codes without a text give an empty string, and so does a number far outside the table such
    // as 999.
    for (int code : { 13, 17, 113, 114, 115, 116, 999 })
        EXPECT_TRUE(darvic::DarvicEvents::Text(code).empty()) << code;
}

// The numbers of an outcome are, in order, the answers received, the value the node reported and
// its weight. The expected choice is an index into outcomes, or -1 when there are none.
struct ChoiceCase {
    const char* name;
    std::vector<NodeChoice::Outcome> outcomes;
    int chosen;
};

class DarvicNodeChoice : public testing::TestWithParam<ChoiceCase> {
};

TEST_P(DarvicNodeChoice, FollowsTheRules)
{
    EXPECT_EQ(NodeChoice::Choose(GetParam().outcomes), GetParam().chosen) << GetParam().name;
}

// Rule 1 takes the smallest weight among nodes with more than 20 answers, a value above 10 and a
// weight below 100000. If no node qualifies, rule 2 takes the most answers among nodes with a
// value above 10, and failing that the first node is used. With { 25, 5, 1 } and { 15, 12, 9 },
// the first fails on its value and the second on its 15 answers, so rule 2 picks index 1.
INSTANTIATE_TEST_SUITE_P(Cases, DarvicNodeChoice,
    testing::Values(ChoiceCase { "one node", { { 0, 0, 9 } }, 0 },
        ChoiceCase { "smaller weight wins", { { 40, 50, 5 }, { 30, 50, 2 } }, 1 },
        ChoiceCase { "equal weights: the first", { { 40, 50, 5 }, { 45, 50, 5 } }, 0 },
        ChoiceCase { "no rule-1 node: most answers with a good value", { { 25, 5, 1 }, { 15, 12, 9 } }, 1 },
        ChoiceCase { "nobody answers: the first", { { 0, 0, 3 }, { 0, 0, 1 } }, 0 },
        ChoiceCase { "no good value at all: the first", { { 40, 10, 3 }, { 40, 2, 1 } }, 0 },
        ChoiceCase { "weight 100000 never wins by rule 1", { { 40, 50, 100000 }, { 21, 50, 99999 } }, 1 },
        ChoiceCase { "only a huge weight: rule 2 takes it", { { 45, 50, 100000 }, { 5, 50, 1 } }, 0 },
        ChoiceCase { "20 answers are not enough", { { 20, 50, 1 }, { 21, 50, 9 } }, 1 },
        // "Above 10": a reported 10 is not good enough for either rule.
        ChoiceCase { "rule 1: a value of 10 is not above 10", { { 40, 50, 5 }, { 40, 10, 1 } }, 0 },
        ChoiceCase { "rule 1: a value of 11 is", { { 40, 50, 5 }, { 40, 11, 1 } }, 1 },
        ChoiceCase { "rule 2: a value of 10 is not above 10", { { 5, 11, 1 }, { 15, 10, 1 } }, 0 },
        ChoiceCase { "no nodes", {}, -1 }));

} // namespace
