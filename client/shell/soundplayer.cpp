/*
 * Turns a sound path into an absolute one, checks that the file exists and hands it to the audio
 * kit, whose library is tried at most once. Play looks for the file before it calls Load, so a
 * missing file does not use up that single attempt.
 */
#include "client/shell/soundplayer.h"

#include "outside/audiokit/ultaudiokit.h"
#include "platform/libraryloader.h"
#include "platform/programdir.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

SoundPlayer::SoundPlayer() = default;

SoundPlayer::~SoundPlayer()
{
    StopAll();
}

bool SoundPlayer::Load()
{
    if (!m_tried) {
        // Set before the attempt, so a failed load is final and later sounds return without
        // searching again.
        m_tried = true;
        auto kit = std::make_unique<platform::Library>();
        if (kit->Load("ultaudio", platform::ProgramDir())) {
            m_play = kit->Symbol(ULT_ENTRY_PLAY_SOUND);
            m_stop = kit->Symbol(ULT_ENTRY_STOP_SOUNDS);
            m_kit = std::move(kit);
        }
    }
    return m_play != nullptr;
}

void SoundPlayer::Play(const QString& path, bool loop)
{
    QString file = path;
    if (QFileInfo(file).isRelative())
        file = QDir(QString::fromStdString(platform::ProgramDir())).filePath(file);
    // Cleaning turns "./sound/x.wav" and "sound/x.wav" into the same entry of m_missing, so they
    // share one warning.
    file = QDir::cleanPath(file);
    if (!QFileInfo::exists(file)) {
        // Said once a file: a key pressed again says nothing new.
        if (!m_missing.contains(file)) {
            m_missing.insert(file);
            qWarning("SoundPlayer: no sound file %s", qUtf8Printable(file));
        }
        return;
    }
    if (!Load())
        return;
    reinterpret_cast<PFN_UltPlaySound>(m_play)(QFile::encodeName(file).constData(), loop ? 1 : 0);
}

void SoundPlayer::StopAll()
{
    if (m_stop)
        reinterpret_cast<PFN_UltStopSounds>(m_stop)();
}

std::function<void(const QString&)> SoundPlayer::Player()
{
    return [this](const QString& path) { Play(path); };
}
