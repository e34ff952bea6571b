// A private program folder with a signed-in account for each test, and
// small builders of records and contacts.
#pragma once

#include "interfaces/logicrecords.h"
#include "client/shell/pentagon.h"
#include "client/shell/recorditem.h"
#include "platform/wintext.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Points OXU_PROGRAM_DIR at a temporary folder before each test body and fills in the current
// user, so code under test that reads the variable works inside that folder. Tests place raw bytes
// in the account's subfolder, run the code, then read the results back as bytes, XML elements or
// file names. The user and settings are reached through Pentagon rather than owned here, so SetUp
// resets the parts it relies on, while TearDown only unsets the variable.
class ProgramFolderTest : public ::testing::Test
{
protected:
    static constexpr const char* Account = "alice";

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Set before the Pentagon calls below, so a read of the variable during them already finds
        // this folder.
        qputenv("OXU_PROGRAM_DIR", m_dir.path().toLocal8Bit());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QLatin1String(Account)));
        CurrentUserInfo* user = Pentagon::GetCurrentUser();
        user->SetAccount(QLatin1String(Account));
        user->ClearContacts();
        StructFriendInfo own = Person(7, QStringLiteral("alice"), QStringLiteral("Alice"));
        user->SetUserInfo(own);
        // Drops any value an earlier test stored under this key.
        Pentagon::GetGlobalSettings()->Remove(QStringLiteral("alice/DBClickAction"));
    }

    void TearDown() override { qunsetenv("OXU_PROGRAM_DIR"); }

    QString accountFile(const QString& name) const
    {
        // The folder name is spelled out here and must stay equal to Account, which SetUp uses to
        // create it.
        return m_dir.path() + QStringLiteral("/alice/") + name;
    }

    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile f(accountFile(name));
        // A failed open leaves only this helper; the calling test runs on with the failure
        // recorded.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray readFile(const QString& name) const
    {
        QFile f(accountFile(name));
        // A file that can't be opened and an empty one both give an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Elements of the root, in file order; fails the test on a bad file.
    QList<QDomElement> parsedChildren(const QString& name, const QString& root, const QString& tag) const
    {
        QDomDocument doc;
        // EXPECT lets the function continue: after a failed parse the root is null, so the loop
        // adds nothing and the list is empty.
        EXPECT_TRUE(bool(doc.setContent(readFile(name)))) << qPrintable(name);
        EXPECT_EQ(doc.documentElement().tagName(), root);
        QList<QDomElement> out;
        for (QDomElement e = doc.documentElement().firstChildElement(tag); !e.isNull();
             e = e.nextSiblingElement(tag))
            out << e;
        return out;
    }

    // Names in the account folder that start with the prefix.
    QStringList filesStartingWith(const QString& prefix) const
    {
        // The prefix becomes part of a wildcard pattern, so *, ? or [ in it would not match
        // literally.
        return QDir(m_dir.path() + QStringLiteral("/alice")).entryList({prefix + QLatin1Char('*')}, QDir::Files);
    }

    static StructFriendInfo Person(int unitId, const QString& login, const QString& nick)
    {
        StructFriendInfo p;
        platform::ToWide(login, p.szLoginID, LOGIN_ID_LEN);
        platform::ToWide(nick, p.szNickName, NICKNAME_LEN);
        // Type and cluster are fixed, so two people differ in globalID only by unitId.
        p.globalID.nUnitType = 1;
        p.globalID.nClusterId = 2;
        p.globalID.nUnitID = unitId;
        return p;
    }

    static RecordItem Session(int kind, const StructFriendInfo& participant, const QDateTime& start,
                              const QTime& duration)
    {
        RecordItem r;
        r.m_nKind = kind;
        r.m_participants.Add(participant);
        r.m_startTime = start;
        r.m_duration = duration;
        return r;
    }

    // Deletes the folder and its contents when the fixture object is destroyed, after TearDown.
    QTemporaryDir m_dir;
};
