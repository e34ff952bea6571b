// Every gateway message encoded and decoded; every proper prefix of each is
// refused; messages over their limits are not built; counts beyond the
// bytes or the bounds are refused.
#include "darvic/gatewaymessages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace darvic::gateway;

namespace {

// Writes each word as four bytes, highest first, so 134 becomes 00 00 00 86. The cast to uint32_t
// before the shift gives negative words their two's complement bytes: -1 becomes ff ff ff ff.
Bytes Be(std::initializer_list<int32_t> words)
{
    Bytes b;
    for (int32_t w : words)
        for (int shift = 24; shift >= 0; shift -= 8)
            b.push_back(uint8_t(uint32_t(w) >> shift));
    return b;
}

Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A text on the wire is its UTF-8 bytes and a closing NUL, with no length in front and no padding
// behind, so the words after it may start at any byte offset.
Bytes Text(const char* utf8)
{
    Bytes b(utf8, utf8 + std::char_traits<char>::length(utf8));
    b.push_back(0);
    return b;
}

// Holds both directions of one message: encoded is compared with the hand-written expected bytes,
// and decodesBack hides the message's type so that all kinds fit in one vector.
struct MessageCase {
    const char* name;
    Bytes encoded;        // what the encoder gave
    Bytes expected;       // the wire bytes it must be
    // Decodes the bytes and compares with the message that was encoded.
    std::function<bool(const Bytes&)> decodesBack;
};

// M has to be named by the caller, since it cannot be deduced from a braced message, nor can the
// comparison's signature from a generic lambda.
template <typename M> std::function<bool(const Bytes&)> DecodesTo(M original, std::function<bool(const M&, const M&)> same)
{
    // Captures by value: the returned function is called long after the arguments of DecodesTo are
    // gone.
    return [original, same](const Bytes& b) {
        M m;
        return Decode(b.data(), int32_t(b.size()), &m) && same(m, original);
    };
}

std::vector<MessageCase> Cases()
{
    NodeList list;
    // A value other than zero shows that these words are carried across rather than written as
    // zeros.
    list.unused[0] = 9;
    // The tag 77 is not NODE_LIST_TAG, so this item takes a single word on the wire; neither its
    // value nor a node count is written.
    list.items.push_back(NodeListItem { 77, 0, {} });
    list.items.push_back(NodeListItem { NODE_LIST_TAG, 4242, { { u"127.0.0.2", 7000, 5 }, { u"127.0.0.3", 7010, 100000 } } });
    // The four texts differ from each other, so an encoder that swapped two fields would not match
    // the expected bytes.
    const CallRequest call { u"10001", u"secret", u"010-123 4", u"999" };
    const Dtmf dtmf { 31, u"5" };
    // Two characters outside ASCII: each becomes three bytes of UTF-8, six in all before the NUL.
    const Answer answer { 1, u"\u63a5\u901a" };
    const FarEndHangUp far { 2, u"bye" };
    // In the node list the bytes after the type 8 are the three unused words, the item count 2,
    // the lone tag 77, then 135 with its value 4242 and its node count 2. Each node follows as
    // address, port and weight. A probe is 34 bytes long: the type word, a byte of 1 and 29 zero
    // bytes.
    return {
        { "card check", Encode(CardCheck { u"100" }), Cat(Be({ 7, 0, 0, 0, 1, 134 }), Text("100")),
            DecodesTo<CardCheck>({ u"100" }, [](auto& a, auto& b) { return a.number == b.number; }) },
        { "node list", Encode(list),
            Cat(Cat(Cat(Be({ 8, 9, 0, 0, 2, 77, 135, 4242, 2 }), Text("127.0.0.2")), Cat(Be({ 7000, 5 }), Text("127.0.0.3"))),
                Be({ 7010, 100000 })),
            DecodesTo<NodeList>(list,
                [](auto& a, auto& b) {
                    // The sizes are compared first, so the loops below can index both lists with
                    // the same counter.
                    if (a.items.size() != b.items.size() || a.unused[0] != b.unused[0])
                        return false;
                    for (size_t i = 0; i < a.items.size(); ++i) {
                        const auto &x = a.items[i], &y = b.items[i];
                        if (x.tag != y.tag || x.value != y.value || x.nodes.size() != y.nodes.size())
                            return false;
                        for (size_t n = 0; n < x.nodes.size(); ++n)
                            if (x.nodes[n].address != y.nodes[n].address || x.nodes[n].port != y.nodes[n].port
                                || x.nodes[n].weight != y.nodes[n].weight)
                                return false;
                    }
                    return true;
                }) },
        { "call request", Encode(call),
            Cat(Cat(Cat(Cat(Be({ 10 }), Text("10001")), Text("secret")), Text("010-123 4")), Text("999")),
            DecodesTo<CallRequest>(call,
                [](auto& a, auto& b) {
                    return a.account == b.account && a.password == b.password && a.number == b.number
                        && a.showNumber == b.showNumber;
                }) },
        { "dtmf", Encode(dtmf), Cat(Be({ 11, 31 }), Text("5")),
            DecodesTo<Dtmf>(dtmf, [](auto& a, auto& b) { return a.session == b.session && a.digits == b.digits; }) },
        { "call result", Encode(CallResult { 18, 31 }), Be({ 12, 18, 31 }),
            DecodesTo<CallResult>({ 18, 31 }, [](auto& a, auto& b) { return a.result == b.result && a.session == b.session; }) },
        { "hang-up", Encode(HangUp { 31 }), Be({ 13, 31 }),
            DecodesTo<HangUp>({ 31 }, [](auto& a, auto& b) { return a.session == b.session; }) },
        { "answer", Encode(answer), Cat(Be({ 15, 1 }), Text("\xe6\x8e\xa5\xe9\x80\x9a")),
            DecodesTo<Answer>(answer, [](auto& a, auto& b) { return a.answered == b.answered && a.text == b.text; }) },
        { "far-end hang-up", Encode(far), Cat(Be({ 16, 2 }), Text("bye")),
            DecodesTo<FarEndHangUp>(far, [](auto& a, auto& b) { return a.value == b.value && a.text == b.text; }) },
        { "voice channel", Encode(VoiceChannel { 5, 2001 }), Be({ 46, 5, 2001 }),
            DecodesTo<VoiceChannel>({ 5, 2001 }, [](auto& a, auto& b) { return a.group == b.group && a.stream == b.stream; }) },
        { "probe", Encode(Probe {}), Cat(Be({ 47 }), Cat(Bytes { 1 }, Bytes(29, 0))),
            DecodesTo<Probe>({}, [](auto&, auto&) { return true; }) },
        { "probe answer", Encode(ProbeAnswer { 42 }), Be({ 48, 42 }),
            DecodesTo<ProbeAnswer>({ 42 }, [](auto& a, auto& b) { return a.value == b.value; }) },
    };
}

} // namespace

TEST(GatewayMessages, EachEncodesToItsWireBytesAndDecodesBack)
{
    for (const MessageCase& c : Cases()) {
        EXPECT_EQ(c.encoded, c.expected) << c.name;
        EXPECT_TRUE(c.decodesBack(c.encoded)) << c.name;
        // The type is read once from the whole message and once from the first four bytes alone,
        // which is all PeekType needs.
        EXPECT_EQ(PeekType(c.encoded.data(), int32_t(c.encoded.size())), PeekType(c.expected.data(), 4)) << c.name;
    }
}

TEST(GatewayMessages, EveryTruncationIsRefused)
{
    for (const MessageCase& c : Cases()) {
        // The strict comparison leaves the whole message out. An 8-byte hang-up is cut to each
        // length from 0 to 7, which covers the empty message, a split word and a missing word.
        for (size_t n = 0; n < c.encoded.size(); ++n) {
            // An exact-size heap copy, so the sanitizer sees any read past it.
            std::unique_ptr<uint8_t[]> cut(new uint8_t[n ? n : 1]);
            std::copy(c.encoded.begin(), c.encoded.begin() + std::ptrdiff_t(n), cut.get());
            EXPECT_FALSE(c.decodesBack(Bytes(cut.get(), cut.get() + n))) << c.name << " cut to " << n;
        }
    }
}

// A call result is as long as a voice channel message, 12 bytes, and longer than a hang-up, so
// length cannot be the reason for refusing; the type word has to be checked.
TEST(GatewayMessages, AMessageOfAnotherTypeIsRefused)
{
    const Bytes result = Encode(CallResult { 0, 1 });
    VoiceChannel v;
    HangUp h;
    EXPECT_FALSE(Decode(result.data(), int32_t(result.size()), &v));
    EXPECT_FALSE(Decode(result.data(), int32_t(result.size()), &h));
    // Three bytes cannot hold the type word, and PeekType reports that as -1.
    EXPECT_EQ(PeekType(result.data(), 3), -1);
}

TEST(GatewayMessages, MessagesOverTheirLimitsAreNotBuilt)
{
    // 6 words leave 39 bytes of number and its NUL in 64.
    EXPECT_EQ(Encode(CardCheck { std::u16string(39, u'1') }).size(), 64u);
    // One digit more makes 65 bytes. The encoder answers with an empty buffer instead of cutting
    // the number, so a caller has to check for empty before sending. The 14 Chinese characters
    // below need 24 + 42 + 1 = 67 bytes.
    EXPECT_TRUE(Encode(CardCheck { std::u16string(40, u'1') }).empty());
    // Chinese text: 3 bytes a character.
    EXPECT_TRUE(Encode(CardCheck { std::u16string(14, u'\u4e2d') }).empty());
    // The type word takes 4 bytes, the two one-letter texts 2 each, the number 118 + 1 and the
    // empty text its NUL: 4 + 2 + 2 + 119 + 1 = 128.
    EXPECT_EQ(Encode(CallRequest { u"a", u"b", std::u16string(118, u'9'), u"" }).size(), 128u);
    EXPECT_TRUE(Encode(CallRequest { u"a", u"b", std::u16string(119, u'9'), u"" }).empty());
    // Two words, 120 digits and the NUL make 129 bytes.
    EXPECT_TRUE(Encode(Dtmf { 1, std::u16string(120, u'5') }).empty());
}

TEST(GatewayMessages, HugeAndImpossibleCountsAreRefused)
{
    // One complete node of 18 bytes: a 9-character address with its NUL, then port and weight.
    const Bytes node = Cat(Text("127.0.0.2"), Be({ 7000, 1 }));
    struct Count {
        const char* name;
        Bytes bytes;
    };
    // The fifth word is the item count; in a node list item the node count follows the tag and the
    // value. A decoder that trusted either would reserve huge memory or read past the end. The
    // last row has no NUL in its 20 address bytes, so the search for it must stop at the end of
    // the message.
    const Count cases[] = {
        { "item count near 2^31", Be({ 8, 0, 0, 0, 0x7fffffff, 135 }) },
        { "negative item count", Be({ 8, 0, 0, 0, -1 }) },
        { "more items than words", Be({ 8, 0, 0, 0, 3, 1, 2 }) },
        { "item count over the bound", Cat(Be({ 8, 0, 0, 0, MAX_NODE_LIST_ITEMS + 1 }), Bytes(4 * 70, 0)) },
        { "node count near 2^31", Cat(Be({ 8, 0, 0, 0, 1, 135, 1, 0x7fffffff }), node) },
        { "negative node count", Cat(Be({ 8, 0, 0, 0, 1, 135, 1, -5 }), node) },
        { "two nodes, bytes for one", Cat(Be({ 8, 0, 0, 0, 1, 135, 1, 2 }), node) },
        { "node address without NUL", Cat(Be({ 8, 0, 0, 0, 1, 135, 1, 1 }), Bytes(20, 'x')) },
    };
    for (const Count& c : cases) {
        NodeList list;
        EXPECT_FALSE(Decode(c.bytes.data(), int32_t(c.bytes.size()), &list)) << c.name;
    }
    // Within the bounds the same shape decodes.
    const Bytes good = Cat(Be({ 8, 0, 0, 0, 1, 135, 1, 1 }), node);
    // The accepted counterpart shows that the rows above fail for their counts or their text, not
    // for the shape they share.
    NodeList list;
    ASSERT_TRUE(Decode(good.data(), int32_t(good.size()), &list));
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.items[0].nodes.at(0).port, 7000);
}

TEST(GatewayMessages, LongNodeAddressesAndTextsAreCutToTheirFields)
{
    const std::string longAddress(100, '7');
    const Bytes msg = Cat(Cat(Be({ 8, 0, 0, 0, 1, 135, 1, 1 }), Text(longAddress.c_str())), Be({ 7000, 1 }));
    NodeList list;
    ASSERT_TRUE(Decode(msg.data(), int32_t(msg.size()), &list));
    EXPECT_EQ(list.items.at(0).nodes.at(0).address.size(), size_t(MAX_NODE_ADDRESS_CHARS));
    // The weight comes after the long address, so reading 1 here shows that the decoder skipped
    // all 100 characters on the wire and not just the part it kept.
    EXPECT_EQ(list.items.at(0).nodes.at(0).weight, 1);

    // Received texts that are too long are shortened and the message still counts, unlike outgoing
    // ones, which are not built at all.
    const std::string longText(1000, 'z');
    const Bytes answer = Cat(Be({ 15, 1 }), Text(longText.c_str()));
    Answer a;
    ASSERT_TRUE(Decode(answer.data(), int32_t(answer.size()), &a));
    EXPECT_EQ(a.text.size(), size_t(MAX_TEXT_CHARS));
}

TEST(GatewayMessages, AnUnknownTagStandsAloneAsOneInteger)
{
    // Three items: 500 alone, then 135 with value 7 and one node, then 501 alone. The address
    // takes 9 bytes after 36 bytes of words, so the port starts at offset 45, and 501 is found
    // only if the reader works at unaligned offsets.
    const Bytes msg = Cat(Cat(Be({ 8, 0, 0, 0, 3, 500, 135, 7, 1 }), Text("10.0.0.1")), Be({ 7000, 3, 501 }));
    NodeList list;
    ASSERT_TRUE(Decode(msg.data(), int32_t(msg.size()), &list));
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[0].tag, 500);
    EXPECT_EQ(list.items[1].value, 7);
    EXPECT_EQ(list.items[2].tag, 501);
}

TEST(GatewayMessages, AProbeAnswerWithoutItsValueIsRefused)
{
    const Bytes bare = Be({ 48 });
    ProbeAnswer p;
    EXPECT_FALSE(Decode(bare.data(), int32_t(bare.size()), &p));
}
