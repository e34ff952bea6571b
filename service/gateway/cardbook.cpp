#include "service/gateway/cardbook.h"

#include "darvic/gatewayprotocol.h"
#include "service/servicestore.h"

#include <QFileInfo>

CardBook::CardBook() = default;

CardBook::~CardBook() = default;

bool CardBook::Open(const QString& path, QString* error)
{
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("the account store %1 does not exist").arg(path);
        return false;
    }
    auto store = std::make_unique<ServiceStore>();
    if (!store->Open(path, error))
        return false;
    m_store = std::move(store);
    return true;
}

int CardBook::Check(const QString& account, const QString& password)
{
    using namespace darvic::gateway;
    if (!m_store)
        return RESULT_CARD_QUERY_FAILED;
    if (!ServiceStore::ValidLogin(account))
        return RESULT_CARD_UNKNOWN;
    const auto user = m_store->FindByLogin(account);
    if (!user)
        return RESULT_CARD_UNKNOWN;
    return m_store->CheckPassword(user->id, password) ? RESULT_CONNECTED : RESULT_WRONG_PASSWORD;
}
