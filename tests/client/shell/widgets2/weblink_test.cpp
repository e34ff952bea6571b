// What the client shows and logs of a link: no password the link carries,
// under whatever key names one and wherever it stands, and never the signed-in
// user's own password, however it is written in the address.
#include "client/shell/pentagon.h"
#include "client/shell/weblink.h"
#include "client/shell/webpageopener.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

// `text` as a server or a reader may take it: as written, and decoded once
// and twice, with and without '+' for a space.
QStringList Readings(const QString& text)
{
    QStringList out{text};
    for (bool plus : {false, true}) {
        QString t = text;
        for (int round = 0; round < 2; ++round) {
            if (plus)
                t.replace(QLatin1Char('+'), QLatin1Char(' '));
            t = QUrl::fromPercentEncoding(t.toUtf8());
            out << t;
        }
    }
    return out;
}

// The first reading of `text` that holds `secret`, or an empty text.
std::string Leak(const QString& text, const QString& secret)
{
    for (const QString& reading : Readings(text)) {
        if (reading.contains(secret, Qt::CaseInsensitive))
            return reading.toStdString();
    }
    return std::string();
}

struct PasswordScope
{
    explicit PasswordScope(const QString& password) { Pentagon::GetCurrentUser()->SetPassword(password); }
    ~PasswordScope() { Pentagon::GetCurrentUser()->SetPassword(QString()); }
};

} // namespace

TEST(WebLinkShown, TheBoxAndTheLogHideEveryPasswordTheLinkCarries)
{
    struct Case
    {
        const char* address;
        const char* own;         // the signed-in user's password
        QStringList hidden;      // must show in no reading of the text
        QStringList kept;        // what still tells where the link leads
        QStringList loggedKept = {}; // what every logged line still holds
    };
    const Case cases[] = {
        // Values under keys that name a password.
        {"http://h.example/a?user=ann&pass=abc123&x=1", "Hunter2", {"abc123"}, {"http://h.example/a?", "user=ann", "x=1"}},
        {"http://h.example/a?pw=abc123", "Hunter2", {"abc123"}, {"http://h.example/a"}},
        {"http://h.example/a?PWD=abc123&x=1", "Hunter2", {"abc123"}, {"x=1"}},
        {"http://h.example/a?passwd=abc123&x=1", "Hunter2", {"abc123"}, {"x=1"}},
        {"http://h.example/a?password=abc123&x=1", "Hunter2", {"abc123"}, {"x=1"}},
        {"http://h.example/a?passphrase=correct+horse&x=1", "Hunter2", {"correct", "horse"}, {"x=1"}},
        {"http://h.example/a?userPassword=abc123&x=1", "Hunter2", {"abc123"}, {"x=1"}},
        {"http://h.example/a?new_pw=abc123&x=1", "Hunter2", {"abc123"}, {"x=1"}},
        {"http://h.example/a?p%61ss=abc123&x=1", "Hunter2", {"abc123"}, {"x=1"}},
        {"http://h.example/a?x=1;password=abc123&y=2", "Hunter2", {"abc123"}, {"x=1", "y=2"}},
        {"http://h.example/app#password=abc123", "Hunter2", {"abc123"}, {"http://h.example/app#"}},
        {"http://h.example/#/login?pass=abc123&next=home", "Hunter2", {"abc123"}, {"next=home"}},
        {"http://h.example/share;password=abc123/file.txt", "Hunter2", {"abc123"}, {"http://h.example/share;", "/file.txt"}},
        {"http://h.example/r?next=http%3A%2F%2Fo.example%2Fl%3Fpwd%3Dabc123%26x%3D1", "Hunter2", {"abc123"},
         {"http://h.example/r?next="}},
        {"http://ann:abc123@h.example/", "Hunter2", {"abc123"}, {"h.example/"}},
        // The user's own password, wherever it stands and however written.
        {"http://h.example/Hunter2/index.html", "Hunter2", {"Hunter2"}, {"http://h.example/", "/index.html"}},
        {"http://h.example/%48%75%6E%74%65%72%32/x", "Hunter2", {"Hunter2"}, {"http://h.example/", "/x"}},
        {"http://h.example/%2548unter2/x", "Hunter2", {"Hunter2"}, {"/x"}},
        {"http://h.example/HUNTER2/x", "Hunter2", {"Hunter2"}, {"/x"}},
        {"http://hunter2.example.org/x", "Hunter2", {"Hunter2"}, {".example.org/x"}},
        {"http://h.example/p#Hunter2", "Hunter2", {"Hunter2"}, {"http://h.example/p#"}},
        {"http://h.example/p?q=Hunter2&x=1", "Hunter2", {"Hunter2"}, {"x=1"}},
        {"http://h.example/p;k=Hunter2", "Hunter2", {"Hunter2"}, {"http://h.example/p;k="}},
        {"http://Hunter2@h.example/", "Hunter2", {"Hunter2"}, {"h.example/"}},
        {"http://h.example/p?q=two+words&x=1", "two words", {"two words", "two+words"}, {"x=1"}},
        {"http://h.example/p?q=s%C3%A9same", "s\u00e9same", {"s\u00e9same"}, {"http://h.example/p?q="}},
        // Keys with digits or other words about them, and in other languages.
        {"http://h.example/a?psw=abc123&x=1", "Hunter2", {"abc123"}, {"x=1"}},
        {"http://h.example/a?pw1=abc123&x=1", "Hunter2", {"abc123"}, {"x=1"}},
        {"http://h.example/a?2_pin=4321&x=1", "Hunter2", {"4321"}, {"x=1"}},
        {"http://h.example/a?client_secret=abc123&x=1", "Hunter2", {"abc123"}, {"x=1"}},
        {"http://h.example/a?%E5%AF%86%E7%A0%81=abc123&x=1", "Hunter2", {"abc123"}, {"x=1"}},
        {"http://h.example/a?\u53E3\u4EE4=abc123&x=1", "Hunter2", {"abc123"}, {"x=1"}},
        {"http://h.example/a?mima=abc123&parol=def456&x=1", "Hunter2", {"abc123", "def456"}, {"x=1"}},
        {"http://h.example/a?Parola=abc123&x=1", "Hunter2", {"abc123"}, {"x=1"}},
        {"http://h.example/a?\u043F\u0430\u0440\u043E\u043B\u044C=abc123&x=1", "Hunter2", {"abc123"}, {"x=1"}},
        {"http://h.example/a?Passwort=abc123&x=1", "Hunter2", {"abc123"}, {"x=1"}},
        {"http://h.example/a?contrase%C3%B1a=abc123&x=1", "Hunter2", {"abc123"}, {"x=1"}},
        {"http://h.example/a?mot+de+passe=abc123&x=1", "Hunter2", {"abc123"}, {"x=1"}},
        // Other ways to put a value after its key.
        {"http://h.example/a?d={\"password\":\"abc123\"}&x=1", "Hunter2", {"abc123"}, {"x=1"}},
        {"http://h.example/a?d=%7B%22user%22%3A%22ann%22%2C%22pin%22%3A+%22abc123%22%7D&x=1", "Hunter2", {"abc123"},
         {"x=1", "ann"}},
        {"http://h.example/app#pass:abc123", "Hunter2", {"abc123"}, {"http://h.example/app#"}},
        {"http://h.example/password/abc123/x", "Hunter2", {"abc123"}, {"http://h.example/password/", "/x"}},
        // The user's own password in full-width letters and digits.
        {"http://h.example/p/Hunter\uFF12/x", "Hunter2", {"Hunter\uFF12", "Hunter"}, {"http://h.example/p/", "/x"}},
        {"http://h.example/p?q=\uFF28\uFF35\uFF2E\uFF34\uFF25\uFF32\uFF12", "Hunter2", {"\uFF28\uFF35\uFF2E"},
         {"http://h.example/p?q="}},
        // A portal link whose password cuts the query where it holds '&'.
        {"http://h.example/OXULogin?account=ann&password=p@ss w&zq&id=9", "p@ss w&zq", {"p@ss", "zq"},
         {"http://h.example/OXULogin?account=ann&", "id=9"}},
        // A key with a letter percent-encoded: only its item goes, and the
        // rest of the address stands as written.
        {"http://example.com/?p%61ss=obf111&ok=1", "Hunter2", {"obf111"}, {"\nhttp://example.com/?ok=1"},
         {"'http://example.com/?", "=********&ok=1'"}},
        {"http://example.com/?%70ass=obf111&ok=1", "Hunter2", {"obf111"}, {"\nhttp://example.com/?ok=1"},
         {"'http://example.com/?", "=********&ok=1'"}},
        {"http://example.com/?pa%73s=obf111&ok=1", "Hunter2", {"obf111"}, {"\nhttp://example.com/?ok=1"},
         {"'http://example.com/?", "=********&ok=1'"}},
        {"http://example.com/?PASS%57ORD=obf111&ok=1", "Hunter2", {"obf111"}, {"\nhttp://example.com/?ok=1"},
         {"'http://example.com/?", "=********&ok=1'"}},
        {"http://example.com/?mot+de+p%61sse=obf111&ok=1", "Hunter2", {"obf111"}, {"\nhttp://example.com/?ok=1"},
         {"'http://example.com/?", "=********&ok=1'"}},
        {"http://example.com/?mot%20de%20p%61sse=obf111&ok=1", "Hunter2", {"obf111"},
         {"\nhttp://example.com/?ok=1"}, {"'http://example.com/?", "=********&ok=1'"}},
        {"http://example.com/a?ok=1&p%61ss=obf111", "Hunter2", {"obf111"}, {"\nhttp://example.com/a?ok=1"},
         {"'http://example.com/a?ok=1&", "=********'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const QUrl url(QString::fromUtf8(c.address));
        ASSERT_TRUE(url.isValid());
        PasswordScope scope(QString::fromUtf8(c.own));
        const QString box = WebPageOpener::NotOpenedText(url);
        // What a browser or the opener may print: the address as given,
        // decoded, and quoted in a sentence.
        QStringList logged;
        for (const QString& form : {url.toString(QUrl::FullyEncoded), url.toString(QUrl::PrettyDecoded),
                                    QUrl::fromPercentEncoding(url.toEncoded())})
            logged << WebLink::Masked(QStringLiteral("opener: cannot open '%1': no browser").arg(form),
                                      WebLink::Secrets(url));
        for (const QString& secret : c.hidden) {
            EXPECT_EQ(Leak(box, secret), "") << secret.toStdString();
            for (const QString& line : std::as_const(logged))
                EXPECT_EQ(Leak(line, secret), "") << secret.toStdString();
        }
        for (const QString& kept : c.kept)
            EXPECT_TRUE(box.contains(kept)) << box.toStdString() << " lacks " << kept.toStdString();
        for (const QString& line : std::as_const(logged))
            EXPECT_TRUE(line.startsWith(QStringLiteral("opener: cannot open '"))) << line.toStdString();
        for (const QString& kept : c.loggedKept) {
            for (const QString& line : std::as_const(logged))
                EXPECT_TRUE(line.contains(kept)) << line.toStdString() << " lacks " << kept.toStdString();
        }
    }
}

// Keys that name a password, and ones that do not.
TEST(WebLinkShown, KeysThatNameAPassword)
{
    for (const char* key : {"pass", "PASS", "pw", "Pw", "pwd", "passwd", "password", "PassWord", "passphrase",
                            "passcode", "userPw", "user_pw", "new-password", "oldPwd", "pswd", "Kennwort", "psw", "pw1",
                            "PW_2", "pin", "pin1", "PIN_code", "secret", "client_secret", "\u5BC6\u7801", "\u53E3\u4EE4",
                            "mima", "parol", "parola", "\u043F\u0430\u0440\u043E\u043B\u044C", "passwort",
                            "contrase\u00F1a", "senha", "motdepasse", "mot de passe", "\uFF50\uFF57"})
        EXPECT_TRUE(WebLink::NamesPassword(QString::fromUtf8(key))) << key;
    for (const char* key : {"", "user", "account", "id", "q", "power", "pwn2", "page", "wordpress", "spin",
                            "pinned", "shipping", "opinion", "token", "mimas", "parole2x", "compose", "path"})
        EXPECT_FALSE(WebLink::NamesPassword(QString::fromUtf8(key))) << key;
}

// Nothing is masked in an address without a password: the box shows it as
// the opener got it.
TEST(WebLinkShown, AnAddressWithoutAPasswordIsShownAsItIs)
{
    PasswordScope scope(QStringLiteral("Hunter2"));
    for (const char* address : {"http://h.example/a?user=ann&x=1#top", "https://h.example/share;v=2/file.txt",
                                "http://h.example/%E2%82%AC?q=a+b",
                                "http://h.example/a?page=2&pinned=1&spin=3&d=%7B%22id%22%3A7%7D#top:5",
                                "http://h.example:8080/docs/path/index.html"}) {
        const QUrl url(QString::fromUtf8(address));
        EXPECT_EQ(WebLink::Shown(url), url.toString(QUrl::FullyEncoded)) << address;
    }
}
