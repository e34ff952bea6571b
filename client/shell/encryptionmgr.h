// The client's shared text cipher behind IEncryptionMgr. The key comes from
// the global setting "CipherKey" (default "quivotsm", the key every stored
// value so far was written with) unless one is passed in.
#pragma once

#include "client/shell/descipher.h"
#include "client/shell/iencryptionmgr.h"

#include <QString>

#include <memory>

class EncryptionMgr final : public IEncryptionMgr
{
public:
    static constexpr const char* DEFAULT_KEY = "quivotsm";
    static constexpr const char* KEY_SETTING = "CipherKey";

    // Reads the key from the settings (organisation "OXU", application
    // "GlobalSettings").
    EncryptionMgr();
    // A key that is not exactly 8 bytes falls back to the default.
    explicit EncryptionMgr(const QString& key);
    ~EncryptionMgr();

    EncryptionMgr(const EncryptionMgr&) = delete;
    EncryptionMgr& operator=(const EncryptionMgr&) = delete;

    // An empty or over-long text gives an empty cipher text.
    const char* Encrypt(const char* plainText) override;
    // A malformed cipher text gives DesCipher::DECRYPT_ERROR_TEXT; tell it
    // apart with LastDecryptFailed().
    const char* Decrypt(const char* cipherText) override;
    // Empty on a malformed cipher text.
    QString DecryptString(const QString& cipherText) override;

    bool LastDecryptFailed() const;
    // False for a secret that would not come back unchanged: empty, holding
    // '$' (the padding character), or too long.
    static bool IsStorable(const QString& plainText);

private:
    void UseKey(const QString& key);

    std::unique_ptr<DesCipher> m_pCipher;
};
