// The profile window's requests against a running service: the personal
// page's profile bytes are stored as sent and given back to others, a text at
// its limit or a cut message changes nothing, the visibility and privacy code
// come back as set, and a changed password is the one that signs in.
#include "servicetestsupport.h"

#include <gtest/gtest.h>

using namespace servicetest;

namespace {
// The bytes the personal page sends for a fixed profile (its own test holds
// the same): nickname "Zoë 李", country "UK", province "Greater London", city
// "London", e-mail, homepage, phone "(0044)2079460000", cellphone, introduction
// "Hi 你好", age 30, gender 0, picture 203.
const QByteArray kPagePayload = QByteArray::fromHex(
    "000000085a6fc3ab20e69d8e00000002554b0000000e47726561746572204c6f6e646f6e000000064c6f6e646f6e"
    "0000001a7a6f652e6c406d61696c2d626f782e6578616d706c652e636f6d00000010687474703a2f2f7a2e6578"
    "616d706c6500000010283030343429323037393436303030300000000b313338303030303030303000000009"
    "486920e4bda0e5a5bd0000001e00000000000000cb");

QByteArray Request(uint32_t type, int own, const QByteArray& body)
{
    WireWriter w;
    w.U32(type).Id(1, 1, own).Int(7).Bytes(body);
    return w.Data();
}

// The head of an answer: type, result, flag.
std::tuple<uint32_t, int, int> Head(WireReader& r)
{
    const uint32_t type = r.U32();
    const int result = r.Int();
    const int flag = r.Int();
    return {type, result, flag};
}
} // namespace

TEST(ProfileRequests, PagePayloadIsStoredAndBadOnesChangeNothing)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.34.9.1"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    ChannelClient dave, bob;
    ASSERT_TRUE(dave.Connect(service.Address()));
    ASSERT_TRUE(bob.Connect(service.Address()));
    ASSERT_EQ(dave.SignIn(QStringLiteral("10004"), QStringLiteral("delta-pass")), 0);
    ASSERT_EQ(bob.SignIn(QStringLiteral("10002"), QStringLiteral("bravo-pass")), 0);

    auto update = [&](const QByteArray& body) {
        WireReader r(dave.Ask(Request(15110, dave.ownId, body)));
        const auto [type, result, flag] = Head(r);
        EXPECT_EQ(type, 15111u);
        EXPECT_EQ(flag, 7);
        return result;
    };
    struct Seen {
        QString nickname, country, province, city, intro;
        int picture = -1, age = -1, gender = -1;
    };
    auto seenByBob = [&] {
        WireWriter q;
        q.U32(15108).Int(7).Str(QStringLiteral("10004"), 99);
        WireReader r(bob.Ask(q.Data()));
        Seen s;
        const auto [type, result, flag] = Head(r);
        EXPECT_EQ(result, 0);
        r.LStr(99);
        s.nickname = r.LStr(51);
        s.country = r.LStr(51);
        s.province = r.LStr(51);
        s.city = r.LStr(51);
        // E-mail, phones and homepage: shown to friends only.
        for (int i = 0; i < 4; ++i)
            r.LStr(99);
        s.intro = r.LStr(303);
        s.picture = r.Int();
        s.age = r.Int();
        s.gender = r.Int();
        EXPECT_TRUE(r.Ok());
        return s;
    };

    ASSERT_EQ(update(kPagePayload), 0);
    Seen s = seenByBob();
    EXPECT_EQ(s.nickname, QStringLiteral("Zoë 李"));
    EXPECT_EQ(s.country, QStringLiteral("UK"));
    EXPECT_EQ(s.province, QStringLiteral("Greater London"));
    EXPECT_EQ(s.city, QStringLiteral("London"));
    EXPECT_EQ(s.intro, QStringLiteral("Hi 你好"));
    EXPECT_EQ(s.picture, 203);
    EXPECT_EQ(s.age, 30);
    EXPECT_EQ(s.gender, 0);

    // A nickname of 51 bytes (its limit), a length past the message's end,
    // and a message cut before the integers: refused, nothing changed.
    QByteArray atLimit = QByteArray::fromHex("00000033") + QByteArray(51, 'n') + kPagePayload.mid(4 + 8);
    QByteArray pastEnd = kPagePayload;
    pastEnd[3] = char(0x7f);
    const QByteArray cut = kPagePayload.left(kPagePayload.size() - 6);
    for (const QByteArray& bad : {atLimit, pastEnd, cut, QByteArray()})
        EXPECT_EQ(update(bad), -1);
    s = seenByBob();
    EXPECT_EQ(s.nickname, QStringLiteral("Zoë 李"));
    EXPECT_EQ(s.picture, 203);
}

TEST(ProfileRequests, PrivacyAndPasswordComeBackAsSet)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.34.9.2"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    ChannelClient dave;
    ASSERT_TRUE(dave.Connect(service.Address()));
    ASSERT_EQ(dave.SignIn(QStringLiteral("10004"), QStringLiteral("delta-pass")), 0);
    const int own = dave.ownId;

    auto ask = [&](uint32_t type, const QByteArray& body, uint32_t answer) {
        const QByteArray a = dave.Ask(Request(type, own, body));
        WireReader r(a);
        const auto [t, result, flag] = Head(r);
        EXPECT_EQ(t, answer);
        return std::make_pair(result, a.mid(12));
    };
    auto setPrivacy = [&](int visibility, int code) {
        return ask(15156, WireWriter().Int(visibility).Int(code).Data(), 15157).first;
    };
    auto getPrivacy = [&] {
        const auto [result, rest] = ask(15158, WireWriter().Id(1, 1, own).Data(), 15159);
        WireReader r(rest);
        r.Int();
        r.Int();
        r.Int();
        const int visibility = r.Int();
        return std::make_tuple(result, visibility, r.Int());
    };
    EXPECT_EQ(setPrivacy(1, 111), 0);
    EXPECT_EQ(getPrivacy(), std::make_tuple(0, 1, 111));
    EXPECT_EQ(setPrivacy(3, 1), -1);
    EXPECT_EQ(getPrivacy(), std::make_tuple(0, 1, 111));

    auto password = [&](const char* oldPassword, const char* newPassword) {
        return ask(15112,
                   WireWriter().Str(QString::fromLatin1(oldPassword), 37).Str(QString::fromLatin1(newPassword), 37).Data(),
                   15113)
            .first;
    };
    EXPECT_EQ(password("wrong", "246813579"), -7);
    EXPECT_EQ(password("delta-pass", "246813579"), 0);
    ChannelClient again;
    ASSERT_TRUE(again.Connect(service.Address()));
    EXPECT_NE(again.SignIn(QStringLiteral("10004"), QStringLiteral("delta-pass")), 0);
    ChannelClient third;
    ASSERT_TRUE(third.Connect(service.Address()));
    EXPECT_EQ(third.SignIn(QStringLiteral("10004"), QStringLiteral("246813579")), 0);
}
