/*
 * Loads the simple-call library and makes and destroys main objects through two functions it
 * exports. Before Load, Create returns null with a reason. An object from Create belongs to the
 * caller and goes back through Destroy, so that the library itself frees what it made.
 */
#include "service/gateway/simplecallbinding.h"

bool SimpleCallBinding::Load(QString* error)
{
    // A repeated call skips the loading and just looks the entry points up again.
    if (!m_library.IsLoaded() && !m_library.Load("WendmarkSimpleLogicCall")) {
        if (error)
            *error = QStringLiteral("cannot load the simple-call library: %1")
                         .arg(QString::fromStdString(m_library.ErrorString()));
        return false;
    }
    m_create = reinterpret_cast<PFN_CreateSimpleCallMainObject>(m_library.Symbol("CreateSimpleCallMainObject"));
    m_destroy = reinterpret_cast<PFN_DestroySimpleCallMainObject>(m_library.Symbol("DestroySimpleCallMainObject"));
    if (!m_create || !m_destroy) {
        if (error)
            *error = QStringLiteral("the simple-call library lacks its entry points");
        return false;
    }
    return true;
}

IWendmarkSimpleCall* SimpleCallBinding::Create(
    int unitType, int clusterID, int unitID, int sessions, IWendmarkSimpleCallback* callback, QString* error)
{
    IWendmarkSimpleCall* object = m_create ? m_create() : nullptr;
    if (!object) {
        if (error)
            *error = QStringLiteral("no simple-call main object");
        return nullptr;
    }
    const int r = object->FuncInitialize(unitType, clusterID, unitID, callback, sessions);
    if (r != 0) {
        // The object exists although it failed to initialise, so it is given back here; the caller
        // gets null and could not do it.
        m_destroy(object);
        if (error)
            *error = QStringLiteral("the simple-call main object did not bind its kernel (%1)").arg(r);
        return nullptr;
    }
    return object;
}

void SimpleCallBinding::Destroy(IWendmarkSimpleCall* object)
{
    if (object && m_destroy)
        m_destroy(object);
}
