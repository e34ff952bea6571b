#include "service/gateway/cardbook.h"

#include "darvic/gatewayprotocol.h"
#include "service/servicestore.h"
#include "service/signinlockout.h"

#include <QDateTime>
#include <QFileInfo>

CardBook::CardBook()
    : now([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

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
    m_lockout = std::make_unique<SignInLockout>(*m_store);
    return true;
}

std::optional<int> CardBook::Check(const QString& account, const QString& password, const QString& source,
    std::function<void(int result)> done, Ticket* ticket)
{
    using namespace darvic::gateway;
    if (!m_store)
        return RESULT_CARD_QUERY_FAILED;
    // A number that cannot be a card is counted nowhere.
    if (!ServiceStore::ValidLogin(account))
        return RESULT_WRONG_PASSWORD;
    if (m_lockout->Locked(account, source, now()))
        return RESULT_CARD_LOCKED;
    const auto user = m_store->FindByLogin(account);
    const std::optional<ServiceStore::PasswordProof> proof = user ? m_store->ProofOf(user->id) : std::nullopt;
    // An unknown card takes as long to refuse as a wrong password.
    static const ServiceStore::PasswordProof none = ServiceStore::MakeProof(QStringLiteral("no card has this"));
    // Wrong until it proves right: tries side by side get no more hashes
    // than the lock allows. A card that called from this address before is
    // checked ahead of strangers, in turn with the other returning cards.
    const QString returning = !source.isEmpty() && m_lockout->Returning(account, source) ? account : QString();
    m_lockout->Begin(account, source);
    auto matches = std::make_shared<bool>(false);
    auto mine = std::make_shared<Ticket>(0);
    *ticket = m_checks.Submit(
        source,
        [matches, checked = proof ? *proof : none, known = proof.has_value(), password] {
            *matches = ServiceStore::Matches(checked, password) && known;
        },
        [this, matches, account, source, done = std::move(done), mine](bool wanted) {
            m_tries.remove(*mine);
            m_lockout->Settle(account, source, *matches, now());
            if (!wanted)
                return;
            if (*matches)
                m_lockout->NoteSignIn(account, source, now());
            done(*matches ? RESULT_CONNECTED : RESULT_WRONG_PASSWORD);
        },
        returning);
    *mine = *ticket;
    m_tries.insert(*ticket, { account, source });
    return std::nullopt;
}

void CardBook::Withdraw(Ticket ticket)
{
    // A check that never ran counts for nothing; one that runs still
    // settles its try when it ends.
    if (!m_checks.Withdraw(ticket))
        return;
    const QPair<QString, QString> tried = m_tries.take(ticket);
    m_lockout->Abandon(tried.first, tried.second);
}

bool CardBook::TakeCall(const QString& account)
{
    int& held = m_calls[account];
    if (held >= MAX_CALLS_PER_CARD)
        return false;
    ++held;
    return true;
}

void CardBook::EndCall(const QString& account)
{
    auto it = m_calls.find(account);
    if (it != m_calls.end() && --it.value() <= 0)
        m_calls.erase(it);
}
