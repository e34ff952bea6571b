// Shared pieces of the settings window tests: a fixture that empties the
// settings store and the change flags and seeds the installation defaults,
// signs an account in or out of the hub, and tells which keys a Save wrote.
#pragma once

#include "client/settings/settingswnd.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Every key of the store, and every change flag, gone; the defaults
    // seeded again; signed out with no account.
    static void ResetStore();
    static void ClearFlags();
    static QList<int> MarkedFlags();
    // The hub's account and client state; `known` writes the key named like
    // the account, as a sign-in on this machine does, and seeds its keys.
    static void UseAccount(const QString& account, bool known, int state);

    static QVariant Stored(const QString& key);
    static void Store(const QString& key, const QVariant& value);
    // Every key of the store with its value as text.
    static QMap<QString, QString> Snapshot();

    // Runs `save` and returns the keys it wrote, with their values: every key
    // is first set to a marker value that no page shows, so a key written
    // with the value it already had is caught too.
    static QMap<QString, QString> KeysWrittenBy(const std::function<void()>& save);

    std::unique_ptr<SettingsWnd> window;
};
