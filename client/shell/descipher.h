// The client's text cipher: DES in ECB mode over 8-byte blocks padded with
// '$', written as lower-case hexadecimal. The halves are not exchanged after
// the last round, so cipher texts differ from standard DES; stored values
// (remembered passwords, the forwarding password) depend on exactly this.
#pragma once

#include <cstdint>

class DesCipher
{
public:
    // Longest input: 511 blocks.
    static constexpr int MAX_BLOCKS = 511;
    static constexpr int MAX_PLAIN_LENGTH = MAX_BLOCKS * 8;
    static constexpr int MAX_CIPHER_LENGTH = MAX_BLOCKS * 16;
    // The plain text a failed decryption leaves, kept for callers that show
    // or compare it; LastDecryptFailed() tells the failure apart.
    static constexpr const char* DECRYPT_ERROR_TEXT = "Please enter your correct cipertext!";

    DesCipher();

    // A key of other than 8 bytes is refused and the schedule left as it was.
    bool SetKey(const char* key);

    // Refuses (empty cipher text, false) a null or empty text and one longer
    // than MAX_PLAIN_LENGTH bytes.
    bool Encrypt(const char* plainText);
    const char* GetCipherText() const { return m_szCipherText; }
    bool LastEncryptFailed() const { return m_bEncryptFailed; }

    // Needs a positive multiple of 16 hexadecimal digits (either case), at
    // most MAX_CIPHER_LENGTH. Otherwise the plain text is DECRYPT_ERROR_TEXT
    // and false is returned. Up to seven trailing '$' are cut as padding.
    bool Decrypt(const char* cipherText);
    const char* GetPlainText() const { return m_szPlainText; }
    bool LastDecryptFailed() const { return m_bDecryptFailed; }

private:
    uint64_t EncryptBlock(uint64_t block) const;
    uint64_t DecryptBlock(uint64_t block) const;

    uint64_t m_roundKeys[16];
    char m_szCipherBlock[17];
    char m_szPlainBlock[9];
    char m_szCipherText[MAX_CIPHER_LENGTH + 16];
    char m_szPlainText[MAX_PLAIN_LENGTH + 8];
    bool m_bEncryptFailed = false;
    bool m_bDecryptFailed = false;
};
