// The client's one text cipher, shared through the hub.
#pragma once

#include <QString>

class IEncryptionMgr
{
public:
    // Cipher text (lower-case hexadecimal, 16 digits per 8-byte block),
    // valid until the next call.
    virtual const char* Encrypt(const char* plainText) = 0;
    // Plain text, valid until the next call.
    virtual const char* Decrypt(const char* cipherText) = 0;
    // Plain text cut before the first '$'.
    virtual QString DecryptString(const QString& cipherText) = 0;

protected:
    ~IEncryptionMgr() = default;
};
