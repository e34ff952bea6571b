/*
 * Checks DES text encryption in two layers. The DesCipher tests compare a cipher object with fixed
 * vectors, then try malformed input, size limits, rejected keys and generated texts. The
 * EncryptionMgr tests cover where the key comes from, the QString interface and the abstract
 * interface. Cipher text is hexadecimal, 16 digits for each 8-byte block, and a short last block
 * is filled with '$'. An environment variable set during static initialisation sends the settings
 * these tests write to a temporary folder.
 */
#include "client/shell/descipher.h"
#include "client/shell/encryptionmgr.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The settings land in a private folder, set before any QSettings exists.
QTemporaryDir& ConfigHome()
{
    // Built on the first call, which comes from the initialiser below, so the folder exists before
    // its path is used. It is removed when the program ends.
    static QTemporaryDir dir;
    return dir;
}
// Runs before main as part of static initialisation. The last setenv argument replaces a value the
// user already has, which keeps the tests away from real settings.
const bool kConfigHomeSet = [] {
    return setenv("XDG_CONFIG_HOME", ConfigHome().path().toLocal8Bit().constData(), 1) == 0;
}();

// Made by des_vectors.py in this folder (FIPS 46-3 tables, checked against
// the published DES answer and openssl), not by the code under test.
struct Vector
{
    const char* key;
    const char* plain;
    const char* cipher;
    const char* decrypted; // after the trailing '$' are cut
};

// "abc" and "abc$$$$$" share one cipher text because 3 bytes are filled up with five '$'. The same
// rule costs "abcdefg$" its own last character. A '$' in the middle survives here: "pass$word" has
// 9 bytes, so it takes two blocks and 32 digits.
const Vector kVectors[] = {
    {"quivotsm", "abcdefgh", "bf43d8d31d3fe281", "abcdefgh"},
    {"quivotsm", "abc", "f4421002903f3451", "abc"},
    {"quivotsm", "abc$$$$$", "f4421002903f3451", "abc"},
    {"quivotsm", "abcdefghijklmnop", "bf43d8d31d3fe2813c0cbc167f3709fb", "abcdefghijklmnop"},
    {"quivotsm", "abcdefg$", "62e01573f6773628", "abcdefg"},
    {"quivotsm", "pass$word", "190a0764ab576778151708e261e8896f", "pass$word"},
    {"quivotsm", "12345678901", "fc77c4bcd9dbee1bd25d80c0241f1660", "12345678901"},
    {"quivotsm", "中文", "5607d87ffd7fba5a", "中文"},
    {"12345678", "abcdefgh", "68e88397c37a7963", "abcdefgh"},
};

class DesVectors : public ::testing::TestWithParam<Vector> {};

TEST_P(DesVectors, EncryptAndDecrypt)
{
    const Vector& v = GetParam();
    DesCipher des;
    // One SetKey serves both directions, and the calls below reuse the same object without setting
    // the key again.
    ASSERT_TRUE(des.SetKey(v.key));
    ASSERT_TRUE(des.Encrypt(v.plain));
    EXPECT_STREQ(des.GetCipherText(), v.cipher);
    EXPECT_FALSE(des.LastEncryptFailed());
    ASSERT_TRUE(des.Decrypt(v.cipher));
    EXPECT_STREQ(des.GetPlainText(), v.decrypted);
    EXPECT_FALSE(des.LastDecryptFailed());

    // Upper-case digits read the same.
    const std::string upper = QByteArray(v.cipher).toUpper().toStdString();
    ASSERT_TRUE(des.Decrypt(upper.c_str()));
    EXPECT_STREQ(des.GetPlainText(), v.decrypted);
}

INSTANTIATE_TEST_SUITE_P(Table, DesVectors, ::testing::ValuesIn(kVectors));

TEST(DesCipher, MalformedCipherTextIsAnError)
{
    DesCipher des;
    ASSERT_TRUE(des.SetKey("quivotsm"));
    // Valid text is a whole number of 16-digit blocks. The fourth entry has 31 digits, so a good
    // first block does not excuse a short second one, and the entry with a space has the right
    // length but a wrong character.
    const char* bad[] = {
        "",
        "bf43d8d31d3fe28",   // 15 digits
        "bf43d8d31d3fe2810", // 17 digits
        "bf43d8d31d3fe2813c0cbc167f3709f",
        "bf43d8d31d3fe28g", // not hexadecimal
        "bf43d8d3 d3fe281",
        nullptr,
    };
    for (const char* text : bad) {
        EXPECT_FALSE(des.Decrypt(text)) << (text ? text : "(null)");
        EXPECT_TRUE(des.LastDecryptFailed());
        // A failed call puts this message where the plain text would be, so callers must look at
        // the return value or the flag to tell it from real text.
        EXPECT_STREQ(des.GetPlainText(), "Please enter your correct cipertext!");
    }
    // A good call after failures clears the flag and needs no new key.
    ASSERT_TRUE(des.Decrypt("bf43d8d31d3fe281"));
    EXPECT_FALSE(des.LastDecryptFailed());
}

TEST(DesCipher, ShortResultAfterLongOneKeepsNothingOfIt)
{
    DesCipher des;
    ASSERT_TRUE(des.SetKey("quivotsm"));
    ASSERT_TRUE(des.Decrypt("bf43d8d31d3fe2813c0cbc167f3709fb"));
    // The result shrinks from 16 characters to 3, so a missing terminator or leftover bytes would
    // show in the comparison.
    ASSERT_TRUE(des.Decrypt("f4421002903f3451"));
    EXPECT_STREQ(des.GetPlainText(), "abc");
    ASSERT_TRUE(des.Encrypt("abcdefghijklmnop"));
    ASSERT_TRUE(des.Encrypt("abc"));
    EXPECT_STREQ(des.GetCipherText(), "f4421002903f3451");
}

TEST(DesCipher, SizeLimits)
{
    DesCipher des;
    ASSERT_TRUE(des.SetKey("quivotsm"));
    EXPECT_FALSE(des.Encrypt(""));
    EXPECT_TRUE(des.LastEncryptFailed());
    EXPECT_STREQ(des.GetCipherText(), "");
    EXPECT_FALSE(des.Encrypt(nullptr));

    // The single 'x' makes one block differ from the rest. Index 100 lies in the thirteenth block
    // (100 / 8 = 12, remainder 4), so blocks written in the wrong place would be noticed.
    std::string longest(DesCipher::MAX_PLAIN_LENGTH, 'k');
    longest[100] = 'x';
    ASSERT_TRUE(des.Encrypt(longest.c_str()));
    const std::string cipher = des.GetCipherText();
    EXPECT_EQ(cipher.size(), size_t(DesCipher::MAX_CIPHER_LENGTH));
    ASSERT_TRUE(des.Decrypt(cipher.c_str()));
    EXPECT_EQ(std::string(des.GetPlainText()), longest);

    // One byte over the limit is refused outright, not shortened, and the earlier cipher text is
    // emptied.
    EXPECT_FALSE(des.Encrypt((longest + "k").c_str()));
    EXPECT_STREQ(des.GetCipherText(), "");
    // The added block is valid by itself, so only the total length can cause the refusal.
    EXPECT_FALSE(des.Decrypt((cipher + "bf43d8d31d3fe281").c_str()));
}

TEST(DesCipher, KeyMustBeEightBytes)
{
    DesCipher des;
    ASSERT_TRUE(des.SetKey("12345678"));
    EXPECT_FALSE(des.SetKey("1234567"));
    EXPECT_FALSE(des.SetKey("123456789"));
    EXPECT_FALSE(des.SetKey(nullptr));
    // The earlier schedule stays.
    ASSERT_TRUE(des.Encrypt("abcdefgh"));
    EXPECT_STREQ(des.GetCipherText(), "68e88397c37a7963");
}

TEST(DesCipher, RoundTripsArbitraryTexts)
{
    DesCipher des;
    ASSERT_TRUE(des.SetKey("k3y!K3Y?"));
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (int i = 0; i < 200; ++i) {
        // Lengths run from 1 to 40, five times over, covering both full and partly filled last
        // blocks.
        std::string text(size_t(1 + i % 40), ' ');
        for (char& c : text) {
            seed = seed * 1103515245u + 12345u;
            // Gives the codes 33 to 126, printable ASCII without the space. '$' is replaced below
            // because a trailing one would be cut as padding.
            c = char(' ' + 1 + (seed >> 16) % 94);
            if (c == '$')
                c = '%';
        }
        ASSERT_TRUE(des.Encrypt(text.c_str()));
        // Rounds up to whole blocks: 8 bytes give 15 / 8 * 16 = 16 digits, 9 bytes give 16 / 8 *
        // 16 = 32.
        EXPECT_EQ(std::strlen(des.GetCipherText()), (text.size() + 7) / 8 * 16);
        ASSERT_TRUE(des.Decrypt(des.GetCipherText()));
        EXPECT_EQ(std::string(des.GetPlainText()), text);
    }
}

TEST(EncryptionMgr, KeyFromSettingsWithTheOldDefault)
{
    // Each change reaches the file, as another program's would.
    QSettings settings(QStringLiteral("OXU"), QStringLiteral("GlobalSettings"));
    settings.remove(QStringLiteral("CipherKey"));
    settings.sync();
    {
        EncryptionMgr mgr;
        EXPECT_STREQ(mgr.Encrypt("abcdefgh"), "bf43d8d31d3fe281");
    }
    settings.setValue(QStringLiteral("CipherKey"), QStringLiteral("12345678"));
    settings.sync();
    {
        EncryptionMgr mgr;
        EXPECT_STREQ(mgr.Encrypt("abcdefgh"), "68e88397c37a7963");
    }
    // None of these is eight bytes long; the last has four characters but 12 bytes in UTF-8. Each
    // must give the same cipher text as having no key at all.
    for (const char* badKey : {"short", "", "123456789", "中文中文"}) {
        settings.setValue(QStringLiteral("CipherKey"), QString::fromUtf8(badKey));
        settings.sync();
        EncryptionMgr mgr;
        EXPECT_STREQ(mgr.Encrypt("abcdefgh"), "bf43d8d31d3fe281") << badKey;
    }
    // Leaves no stored key behind for tests that run later.
    settings.remove(QStringLiteral("CipherKey"));
}

TEST(EncryptionMgr, KeyGivenToTheConstructor)
{
    // The temporary manager lives until the end of the full expression, so the returned text can
    // still be compared.
    EXPECT_STREQ(EncryptionMgr(QStringLiteral("12345678")).Encrypt("abcdefgh"), "68e88397c37a7963");
    EXPECT_STREQ(EncryptionMgr(QStringLiteral("1234")).Encrypt("abcdefgh"), "bf43d8d31d3fe281");
}

TEST(EncryptionMgr, DecryptString)
{
    EncryptionMgr mgr(QStringLiteral("quivotsm"));
    // This call cuts at the first '$', unlike DesCipher::Decrypt, which returns "pass$word" for
    // the same digits.
    EXPECT_EQ(mgr.DecryptString(QStringLiteral("190a0764ab576778151708e261e8896f")), QStringLiteral("pass"));
    EXPECT_EQ(mgr.DecryptString(QStringLiteral("5607D87FFD7FBA5A")), QStringLiteral("中文"));
    EXPECT_EQ(mgr.DecryptString(QStringLiteral("bf43d8d31d3fe281")), QStringLiteral("abcdefgh"));
    EXPECT_FALSE(mgr.LastDecryptFailed());

    // The last entry holds 16 good digits, a null character and "abc", 20 characters in all.
    // Treated as a C string it would end after the good digits and pass.
    for (const QString& bad : {QString(), QStringLiteral("bf43d8d31d3fe28"), QStringLiteral("bf43d8d31d3fe2810"),
                               QStringLiteral("xyz43d8d31d3fe28"), QString::fromUtf16(u"bf43d8d31d3fe281\0abc", 20)}) {
        EXPECT_EQ(mgr.DecryptString(bad), QString()) << bad.toStdString();
        EXPECT_TRUE(mgr.LastDecryptFailed());
    }
    // The byte interface keeps its old result text.
    EXPECT_STREQ(mgr.Decrypt("bf43d8d31d3fe28"), "Please enter your correct cipertext!");
    EXPECT_TRUE(mgr.LastDecryptFailed());
    EXPECT_STREQ(mgr.Encrypt(""), "");
}

TEST(EncryptionMgr, ThroughTheInterface)
{
    EncryptionMgr mgr(QStringLiteral("quivotsm"));
    IEncryptionMgr& cipher = mgr;
    // Copied into a string of its own, so later calls on the manager cannot change it.
    const std::string text = cipher.Encrypt("secret");
    EXPECT_EQ(text.size(), 16u);
    EXPECT_STREQ(cipher.Decrypt(text.c_str()), "secret");
    EXPECT_EQ(cipher.DecryptString(QString::fromStdString(text)), QStringLiteral("secret"));
}

TEST(EncryptionMgr, IsStorable)
{
    EXPECT_TRUE(EncryptionMgr::IsStorable(QStringLiteral("secret")));
    EXPECT_FALSE(EncryptionMgr::IsStorable(QString()));
    // DecryptString would return only "pa" for this text, so it cannot be stored and read back
    // whole.
    EXPECT_FALSE(EncryptionMgr::IsStorable(QStringLiteral("pa$$")));
    EXPECT_FALSE(EncryptionMgr::IsStorable(QString(DesCipher::MAX_PLAIN_LENGTH + 1, QLatin1Char('a'))));
}

} // namespace
