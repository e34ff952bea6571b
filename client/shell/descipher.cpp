/*
 * Encrypts and decrypts C strings block by block with a 16-round cipher. SetKey fills the round
 * keys, which EncryptBlock walks forwards and DecryptBlock backwards through the same Feistel
 * function, so a key has to be set before either direction is used. Encrypt and Decrypt check
 * their input, pass each block through the member buffers and leave the result and a failure flag
 * in the object until the next call in that direction. One object therefore must not serve two
 * threads at once.
 */
#include "client/shell/descipher.h"

#include "client/shell/hexdigit.h"

#include <cstring>

namespace {

// Tables of FIPS 46-3; entries number bits from 1 = most significant.
const int kIP[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

const int kIPInverse[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

const int kE[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,
    8,  9,  10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25,
    24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

const int kP[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// Bits 8, 16 and so on up to 64 are absent, so the lowest bit of each key byte has no effect on
// the schedule.
const int kPC1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

const int kPC2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// The shifts add up to 28, so both key halves are back at their starting position after the last
// round.
const int kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

const uint8_t kS[8][64] = {
    {14, 4,  13, 1,  2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0,  7,
     0,  15, 7,  4,  14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3,  8,
     4,  1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5,  0,
     15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7,  2,  13, 12, 0,  5,  10,
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0,  1,  10, 6,  9,  11, 5,
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8,  12, 6,  9,  3,  2,  15,
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,
     13, 7,  0,  9,  3,  4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,
     13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,
     1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2,  8,  5,  11, 12, 4,  15,
     13, 8,  11, 5,  6,  15, 0,  3,  4,  7,  2,  12, 1,  10, 14, 9,
     10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14, 5,  2,  8,  4,
     3,  15, 0,  6,  10, 1,  13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0,  14, 9,
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9,  8,  6,
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3,  0,  14,
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,
     10, 15, 4,  2,  7,  12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,
     9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,
     4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,
     13, 0,  11, 7,  4,  9,  1,  10, 14, 3,  5,  12, 2,  15, 8,  6,
     1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,  0,  5,  9,  2,
     6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,
     1,  15, 13, 8,  10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,
     7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,
     2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Picks bits of an inputBits-wide value into a new value, most significant first.
uint64_t Permute(uint64_t in, int inputBits, const int* table, int outputBits)
{
    uint64_t out = 0;
    // Table entries count from 1 at the top, hence inputBits - table[i]: for entry 58 of a 64-bit
    // value the input is shifted down by 6 and the lowest bit appended to out.
    for (int i = 0; i < outputBits; ++i)
        out = (out << 1) | ((in >> (inputBits - table[i])) & 1);
    return out;
}

uint32_t Feistel(uint32_t r, uint64_t key)
{
    const uint64_t x = Permute(r, 32, kE, 48) ^ key;
    uint32_t s = 0;
    for (int box = 0; box < 8; ++box) {
        // Each box takes six bits, the first box the topmost. The outer two choose the row and the
        // inner four the column: 011011 gives row 1, column 13, so the first box yields kS[0][29],
        // which is 5.
        const unsigned six = unsigned(x >> (42 - 6 * box)) & 0x3f;
        const unsigned row = ((six & 0x20) >> 4) | (six & 1);
        const unsigned col = (six >> 1) & 0xf;
        s = (s << 4) | kS[box][row * 16 + col];
    }
    return uint32_t(Permute(s, 32, kP, 32));
}

uint32_t Rotate28(uint32_t v, int n)
{
    // v must fit in 28 bits: the right shift brings the top n bits round to the bottom and the
    // mask drops what the left shift pushed past bit 27, so 0x8000000 rotated by 1 is 1.
    return ((v << n) | (v >> (28 - n))) & 0x0fffffff;
}

uint64_t LoadBlock(const char* bytes)
{
    uint64_t v = 0;
    // Without the unsigned cast a byte of 0x80 or more would be sign-extended where char is signed
    // and overwrite the bytes already loaded.
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | static_cast<unsigned char>(bytes[i]);
    return v;
}

} // namespace

DesCipher::DesCipher()
{
    std::memset(m_roundKeys, 0, sizeof(m_roundKeys));
    std::memset(m_szCipherBlock, 0, sizeof(m_szCipherBlock));
    std::memset(m_szPlainBlock, 0, sizeof(m_szPlainBlock));
    std::memset(m_szCipherText, 0, sizeof(m_szCipherText));
    std::memset(m_szPlainText, 0, sizeof(m_szPlainText));
}

bool DesCipher::SetKey(const char* key)
{
    if (!key || std::strlen(key) != 8)
        return false;
    const uint64_t cd = Permute(LoadBlock(key), 64, kPC1, 56);
    uint32_t c = uint32_t(cd >> 28) & 0x0fffffff;
    uint32_t d = uint32_t(cd) & 0x0fffffff;
    for (int round = 0; round < 16; ++round) {
        c = Rotate28(c, kShifts[round]);
        d = Rotate28(d, kShifts[round]);
        m_roundKeys[round] = Permute((uint64_t(c) << 28) | d, 56, kPC2, 48);
    }
    return true;
}

uint64_t DesCipher::EncryptBlock(uint64_t block) const
{
    const uint64_t ip = Permute(block, 64, kIP, 64);
    uint32_t l = uint32_t(ip >> 32);
    uint32_t r = uint32_t(ip);
    for (int round = 0; round < 16; ++round) {
        const uint32_t next = l ^ Feistel(r, m_roundKeys[round]);
        l = r;
        r = next;
    }
    // L16 then R16: the halves stay where the last round left them.
    return Permute((uint64_t(l) << 32) | r, 64, kIPInverse, 64);
}

uint64_t DesCipher::DecryptBlock(uint64_t block) const
{
    // Loads the halves crosswise: l starts as R16 and r as L16. Each pass then undoes one round,
    // since L16 is R15 and R16 ^ Feistel(R15, key) gives back L15.
    const uint64_t ip = Permute(block, 64, kIP, 64);
    uint32_t l = uint32_t(ip);
    uint32_t r = uint32_t(ip >> 32);
    for (int round = 15; round >= 0; --round) {
        const uint32_t next = l ^ Feistel(r, m_roundKeys[round]);
        l = r;
        r = next;
    }
    // Here r holds L0 and l holds R0, so r goes on top to restore the original order.
    return Permute((uint64_t(r) << 32) | l, 64, kIPInverse, 64);
}

bool DesCipher::Encrypt(const char* plainText)
{
    static const char kDigits[] = "0123456789abcdef";
    // Failure is the state until the end, so an early return needs no clean-up. plainText must not
    // be the buffer GetCipherText() returns, as that is emptied here before the input is read.
    m_szCipherText[0] = 0;
    m_bEncryptFailed = true;
    const size_t n = plainText ? std::strlen(plainText) : 0;
    if (n == 0 || n > size_t(MAX_PLAIN_LENGTH))
        return false;
    const size_t blocks = (n + 7) / 8;
    for (size_t b = 0; b < blocks; ++b) {
        const size_t take = n - b * 8 < 8 ? n - b * 8 : 8;
        // Filling first and copying over it pads the last block: nine bytes make two blocks, the
        // second holding one byte and seven '$'. A length divisible by 8 gets no padding.
        std::memset(m_szPlainBlock, '$', 8);
        std::memcpy(m_szPlainBlock, plainText + b * 8, take);
        m_szPlainBlock[8] = 0;
        const uint64_t out = EncryptBlock(LoadBlock(m_szPlainBlock));
        for (int i = 0; i < 16; ++i)
            m_szCipherBlock[i] = kDigits[(out >> (60 - 4 * i)) & 0xf];
        m_szCipherBlock[16] = 0;
        std::memcpy(m_szCipherText + b * 16, m_szCipherBlock, 16);
    }
    m_szCipherText[blocks * 16] = 0;
    m_bEncryptFailed = false;
    return true;
}

bool DesCipher::Decrypt(const char* cipherText)
{
    m_bDecryptFailed = true;
    const size_t m = cipherText ? std::strlen(cipherText) : 0;
    bool valid = m > 0 && m % 16 == 0 && m <= size_t(MAX_CIPHER_LENGTH);
    for (size_t i = 0; valid && i < m; ++i)
        valid = HexDigitValue(cipherText[i]) >= 0;
    if (!valid) {
        std::strcpy(m_szPlainText, DECRYPT_ERROR_TEXT);
        return false;
    }
    const size_t blocks = m / 16;
    for (size_t b = 0; b < blocks; ++b) {
        std::memcpy(m_szCipherBlock, cipherText + b * 16, 16);
        m_szCipherBlock[16] = 0;
        uint64_t in = 0;
        for (int i = 0; i < 16; ++i)
            in = (in << 4) | uint64_t(HexDigitValue(m_szCipherBlock[i]));
        const uint64_t out = DecryptBlock(in);
        for (int i = 0; i < 8; ++i)
            m_szPlainBlock[i] = char((out >> (56 - 8 * i)) & 0xff);
        m_szPlainBlock[8] = 0;
        std::memcpy(m_szPlainText + b * 8, m_szPlainBlock, 8);
    }
    size_t end = blocks * 8;
    m_szPlainText[end] = 0;
    // Seven is the most padding a block can have, since its first byte is always text. A '$' that
    // ended the original text is cut too: "ab" and "ab$" are both padded to "ab$$$$$$" and come
    // back as "ab".
    for (int cut = 0; cut < 7 && end > 0 && m_szPlainText[end - 1] == '$'; ++cut)
        m_szPlainText[--end] = 0;
    // Says only that the input was well formed; a wrong key goes unnoticed here.
    m_bDecryptFailed = false;
    return true;
}
