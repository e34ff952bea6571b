// A program folder in a temporary directory, a loopback update server, and
// an updater window whose dealings with other programs are recorded instead
// of done.
#pragma once

#include "tests/updater/webserver.h"
#include "updater/mainframe.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

class TestFrame : public MainFrame
{
public:
    using MainFrame::MainFrame;

    bool clientRunning = false;
    // The client is looked for and ended on the window bus, as in the
    // program; the question is still answered here.
    bool realClient = false;
    qint64 terminateMs = -1; // how long ending the real client took
    int questions = 0;
    bool installNow = true; // the answer to the question
    QStringList terminated;
    QList<QStringList> started; // program path, then its arguments
    int quitEvents = 0;
    qint64 mostHeld = 0; // the largest block of a download held before it was written
    // Unset: whether this desktop has a tray (offscreen: none).
    std::optional<bool> trayAvailable;

protected:
    bool IsSystemTrayAvailable() const override
    {
        return trayAvailable ? *trayAvailable : MainFrame::IsSystemTrayAvailable();
    }
    bool IsClientRunning() override { return realClient ? MainFrame::IsClientRunning() : clientRunning; }
    bool AskToInstall() override
    {
        ++questions;
        return installNow;
    }
    void TerminateCertainProcess(const QString& programName) override
    {
        terminated << programName;
        clientRunning = false;
        if (realClient) {
            QElapsedTimer clock;
            clock.start();
            MainFrame::TerminateCertainProcess(programName);
            terminateMs = clock.elapsed();
        }
    }
    void HoldingBeforeWrite(qint64 bytes) override { mostHeld = std::max(mostHeld, bytes); }
    void StartCertainProgram(const QString& path, const QStringList& arguments) override
    {
        started.append(QStringList{path} + arguments);
    }
    void customEvent(QEvent* event) override
    {
        if (int(event->type()) == kQuitEvent)
            ++quitEvents;
    }
};

struct Offer
{
    QString name;
    QString version;
    QString relativePath;
    QByteArray body;
};

class UpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_web.Listen());
        m_program = m_dir.filePath(QStringLiteral("prog"));
        ASSERT_TRUE(QDir().mkpath(m_program + QStringLiteral("/update")));
        Write(QStringLiteral("settings.ini"), "[UpdateServer]\nwebhost=127.0.0.1\nwebpath=/oxu/\n");
    }

    QString Path(const QString& relative) const { return m_program + QLatin1Char('/') + relative; }

    void Write(const QString& relative, const QByteArray& content)
    {
        const QString path = Path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    QByteArray Read(const QString& relative) const
    {
        QFile file(Path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    static QByteArray Recipe(const QList<Offer>& offers)
    {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Recipe>\n";
        for (const Offer& o : offers)
            xml += "  <File Name=\"" + o.name.toHtmlEscaped().toUtf8() + "\" Version=\"" + o.version.toUtf8()
                + "\" RelativePath=\"" + o.relativePath.toHtmlEscaped().toUtf8() + "\"/>\n";
        return xml + "</Recipe>\n";
    }

    // Puts the recipe and every offered body on the server.
    void Serve(const QList<Offer>& offers, WebServer::Way way = WebServer::Way::Answer)
    {
        m_serverRecipe = Recipe(offers);
        m_web.Put(QStringLiteral("/oxu/server_recipe.xml"), m_serverRecipe);
        for (const Offer& o : offers)
            m_web.Put(QStringLiteral("/oxu/") + o.name, o.body, way);
    }

    TestFrame* Start(int transferTimeoutMs = 10000)
    {
        return StartWith([transferTimeoutMs](MainFrame::Setup& setup) { setup.transferTimeoutMs = transferTimeoutMs; });
    }
    // With the setup's other values changed by `change`.
    template <typename Change>
    TestFrame* StartWith(Change change)
    {
        MainFrame::Setup setup;
        setup.programDir = m_program;
        setup.port = m_web.Port();
        setup.transferTimeoutMs = 10000;
        change(setup);
        m_frame = std::make_unique<TestFrame>(setup);
        return m_frame.get();
    }

    // Every file below the program folder with its content, for "nothing
    // changed" checks.
    QMap<QString, QByteArray> Snapshot() const
    {
        QMap<QString, QByteArray> files;
        QDir root(m_program);
        const auto walk = [&](const auto& self, const QString& folder) -> void {
            const QFileInfoList entries = QDir(folder).entryInfoList(
                QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
            for (const QFileInfo& e : entries) {
                const QString rel = root.relativeFilePath(e.filePath());
                if (e.isDir() && !e.isSymLink()) {
                    files.insert(rel + QLatin1Char('/'), {});
                    self(self, e.filePath());
                } else {
                    QFile f(e.filePath());
                    files.insert(rel, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<link>"));
                }
            }
        };
        walk(walk, m_program);
        return files;
    }

    // The program folder's own folders, below it, as relative paths.
    QStringList Folders() const
    {
        QStringList folders;
        QDir root(m_program);
        QDirIterator it(m_program, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            folders << root.relativeFilePath(it.next());
        folders.sort();
        return folders;
    }

    QStringList TempFiles() const
    {
        return QDir(Path(QStringLiteral("update"))).entryList({QStringLiteral("*__temp_*")}, QDir::Files | QDir::System);
    }

    QTemporaryDir m_dir;
    WebServer m_web;
    QString m_program;
    QByteArray m_serverRecipe;
    std::unique_ptr<TestFrame> m_frame;
};
