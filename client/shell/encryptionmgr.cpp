/*
 * Wraps one DesCipher for callers that hold C strings or QStrings. Both constructors end in
 * UseKey, so the cipher has a key before the first call. The char pointers returned lead into the
 * cipher's own buffers and their text is overwritten by the next call in the same direction.
 */
#include "client/shell/encryptionmgr.h"

#include "client/shell/globalsettings.h"

EncryptionMgr::EncryptionMgr()
    : m_pCipher(std::make_unique<DesCipher>())
{
    UseKey(GlobalSettings().GetValue(QLatin1String(KEY_SETTING), QLatin1String(DEFAULT_KEY)).toString());
}

EncryptionMgr::EncryptionMgr(const QString& key)
    : m_pCipher(std::make_unique<DesCipher>())
{
    UseKey(key);
}

EncryptionMgr::~EncryptionMgr() = default;

void EncryptionMgr::UseKey(const QString& key)
{
    const QByteArray bytes = key.toLocal8Bit();
    // The length is counted in local 8-bit bytes, not characters.
    if (bytes.size() != 8 || bytes.contains('\0') || !m_pCipher->SetKey(bytes.constData()))
        m_pCipher->SetKey(DEFAULT_KEY);
}

const char* EncryptionMgr::Encrypt(const char* plainText)
{
    m_pCipher->Encrypt(plainText);
    return m_pCipher->GetCipherText();
}

const char* EncryptionMgr::Decrypt(const char* cipherText)
{
    m_pCipher->Decrypt(cipherText);
    return m_pCipher->GetPlainText();
}

QString EncryptionMgr::DecryptString(const QString& cipherText)
{
    const QByteArray bytes = cipherText.toLocal8Bit();
    // An embedded null would end the C string early and let a shortened text pass as valid.
    if (bytes.contains('\0') || !m_pCipher->Decrypt(bytes.constData()))
        return QString();
    QString plain = QString::fromLocal8Bit(m_pCipher->GetPlainText());
    // Cuts at the first '$', not just at trailing ones, which is why IsStorable refuses the
    // character anywhere.
    const qsizetype dollar = plain.indexOf(QLatin1Char('$'));
    if (dollar >= 0)
        plain.truncate(dollar);
    return plain;
}

bool EncryptionMgr::LastDecryptFailed() const
{
    return m_pCipher->LastDecryptFailed();
}

bool EncryptionMgr::IsStorable(const QString& plainText)
{
    const QByteArray bytes = plainText.toLocal8Bit();
    return !bytes.isEmpty() && !bytes.contains('$') && !bytes.contains('\0')
           && bytes.size() <= DesCipher::MAX_PLAIN_LENGTH;
}
