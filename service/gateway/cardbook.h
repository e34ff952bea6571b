// The gateway stand-in's card check: a prepaid card is a service account
// (its login id and password), read from the service's own account store.
// Owner thread only.
#pragma once

#include <QString>

#include <memory>

class ServiceStore;

class CardBook
{
public:
    CardBook();
    ~CardBook();

    // The service's database file; it must exist (the gateway never makes
    // an empty account store). False with a reason.
    bool Open(const QString& path, QString* error);
    // A call result code: 0, or card query failed (no store), unknown card,
    // wrong password.
    int Check(const QString& account, const QString& password);

private:
    std::unique_ptr<ServiceStore> m_store;
};
