/*
 * Drives an audio kit loaded at run time: Init loads the library and fetches the engine and device
 * manager, Start creates the channels, and Uninit gives everything back. Recorded packets arrive
 * in OnRecordedDataIndicate and go straight to the callback. Incoming packets go through
 * ReceiveAudio, which looks up their key in m_channels, a table shared with Start and
 * BindPlaybackChannel under m_lock. Init has to come before Start, and keys are bound after Start,
 * because Start clears the table.
 */
#include "soundmgr/soundmgr.h"

#include "platform/libraryloader.h"

#include <string>

namespace {

// Decodes UTF-8 (bad bytes become U+FFFD) into at most `capacity - 1` UTF-16
// units, never splitting a surrogate pair, and terminates.
void Utf8ToWide(const char* text, WCHAR* out, size_t capacity)
{
    size_t n = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t cp = 0xFFFD;
        int extra = 0;
        if (*p < 0x80) {
            cp = *p;
        } else if ((*p & 0xE0) == 0xC0) {
            cp = *p & 0x1F;
            extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            cp = *p & 0x0F;
            extra = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            cp = *p & 0x07;
            extra = 3;
        }
        ++p;
        for (int i = 0; i < extra; ++i, ++p) {
            // The offending byte is not consumed, so the outer loop decodes it afresh. The
            // terminator fails this test too, which keeps a cut-off sequence from reading past the
            // end of the text.
            if ((*p & 0xC0) != 0x80) {
                cp = 0xFFFD;
                break;
            }
            // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (*p & 0x3F);
        }
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
        if (cp >= 0x10000) {
            // A pair needs two units plus the terminator: with capacity 64 it still fits at n = 61
            // but not at 62.
            if (n + 2 >= capacity)
                break;
            // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
            cp -= 0x10000;
            out[n++] = WCHAR(0xD800 + (cp >> 10));
            out[n++] = WCHAR(0xDC00 + (cp & 0x3FF));
        } else {
            if (n + 1 >= capacity)
                break;
            out[n++] = WCHAR(cp);
        }
    }
    out[n] = 0;
}

constexpr char kBaseLibrary[] = "ultbase";
constexpr int kNameBytes = 1024;

} // namespace

CSoundMgr::CSoundMgr() = default;

CSoundMgr::~CSoundMgr()
{
    Uninit();
}

int CSoundMgr::Init(I_soundmgr_callback* callback, int, int)
{
    // A second Init (the IP-call module re-initialises a borrowed manager)
    // keeps the kit it has and only takes the new callback.
    if (!m_baseLibrary) {
        auto library = std::make_unique<platform::Library>();
        const std::string folder = platform::ModuleDirOf(reinterpret_cast<const void*>(&Utf8ToWide));
        if (library->Load(kBaseLibrary, folder)) {
            auto entry = reinterpret_cast<PFN_UltGetEngineLoader>(library->Symbol(ULT_ENTRY_ENGINE_LOADER));
            m_loader = entry ? entry() : nullptr;
            m_baseLibrary = std::move(library);
        }
    }
    m_callback = callback;
    // The size test comes before any call through the table, since a shorter table would lack
    // entries this code was built to use. The new callback is already stored, even when this
    // returns -1.
    if (!m_baseLibrary || !m_loader || m_loader->size < sizeof(UltEngineLoader))
        return -1;
    if (!m_deviceManager)
        m_deviceManager = m_loader->CreateSubTool(ULT_SUBTOOL_DEVICE_MANAGER);
    if (!m_engine)
        m_engine = m_loader->GetEngine(ULT_ENGINE_AUDIO);
    if (!m_engine)
        return -1;
    m_engine->Initialize(this, ULT_CODEC_SPEEX_WB, 2, 0);
    return 0;
}

// Each pointer is nulled once released, so a repeated call, or the destructor's call after an
// explicit one, does nothing more.
int CSoundMgr::Uninit()
{
    {
        // Destroy stops the engine first: no callback runs after this. Under
        // the lock, so no packet is being handed to it meanwhile.
        std::lock_guard lock(m_lock);
        if (m_engine)
            m_engine->Destroy();
        m_engine = nullptr;
    }
    if (m_deviceManager) {
        m_deviceManager->Release();
        m_deviceManager = nullptr;
    }
    if (m_loader) {
        if (m_loader->CanUnloadNow())
            m_loader->UnloadEngines();
        m_loader = nullptr;
    }
    // The library goes last: the loader table, device manager and engine all come from it.
    m_baseLibrary.reset();
    return 0;
}

int CSoundMgr::GetRecordDeviceCount()
{
    return m_deviceManager ? m_deviceManager->GetDeviceCount(ULT_KIND_CAPTURE) : -1;
}

int CSoundMgr::GetPlaybackDeviceCount()
{
    return m_deviceManager ? m_deviceManager->GetDeviceCount(ULT_KIND_PLAYBACK) : -1;
}

// Returns 0 only without a device manager. `name` may be null; otherwise it must have room for
// SOUNDMGR_DEVICE_NAME_LEN units.
int CSoundMgr::DeviceName(int kind, int index, WCHAR* name)
{
    if (!m_deviceManager)
        return 0;
    char text[kNameBytes] = {};
    // An index the kit has no name for gives an empty name.
    m_deviceManager->GetDeviceName(kind, index, text, kNameBytes);
    if (name)
        Utf8ToWide(text, name, SOUNDMGR_DEVICE_NAME_LEN);
    return 1;
}

int CSoundMgr::GetRecordDeviceName(int index, WCHAR* name)
{
    return DeviceName(ULT_KIND_CAPTURE, index, name);
}

int CSoundMgr::GetPlaybackDeviceName(int index, WCHAR* name)
{
    return DeviceName(ULT_KIND_PLAYBACK, index, name);
}

int CSoundMgr::Start(int playbackDevice, int recordDevice, int, int streamId)
{
    if (!m_engine)
        return -1;
    m_engine->SetCodecType(ULT_CODEC_SPEEX_WB);
    {
        std::lock_guard lock(m_lock);
        for (auto& ch : m_channels)
            ch = Channel {};
    }
    m_engine->CreateRecordChannel(streamId);
    int ids[kChannels];
    for (int& id : ids)
        id = m_engine->CreatePlaybackChannel(0);
    {
        // Only the ids are filled in, so a key bound since the table was cleared stays in place.
        std::lock_guard lock(m_lock);
        for (int i = 0; i < kChannels; ++i)
            m_channels[i].channelId = ids[i];
    }
    m_engine->SetEchoCancellationStatus(1);
    // The sample rate is the codec's (16 kHz); the devices are the caller's.
    m_engine->SelectDevices(playbackDevice, recordDevice);
    m_engine->Start(ULT_ALL_CHANNELS);
    return 0;
}

int CSoundMgr::Stop()
{
    if (m_engine) {
        m_engine->Stop(ULT_ALL_CHANNELS);
        m_engine->DeleteAllChannels();
    }
    return 0;
}

// Binding takes the first free channel; unbinding frees the first one holding `key`. With keys 7,
// 8 and 9 bound, a fourth bind changes nothing and still returns 0.
int CSoundMgr::BindPlaybackChannel(int, int bind, int key)
{
    std::lock_guard lock(m_lock);
    const int match = bind ? kFreeKey : key;
    for (auto& ch : m_channels) {
        if (ch.key == match) {
            ch.key = bind ? key : kFreeKey;
            break;
        }
    }
    return 0;
}

int CSoundMgr::ReceiveAudio(const void* packet, int length, int key)
{
    std::lock_guard lock(m_lock);
    if (!m_engine)
        return 0;
    // There is no break: a key bound twice has its packets played on both channels.
    for (const auto& ch : m_channels)
        if (ch.key == key)
            m_engine->ReceivePacket(ch.channelId, packet, length);
    return 0;
}

void CSoundMgr::SetMicVolume(int volume)
{
    if (m_deviceManager)
        m_deviceManager->SetVolume(ULT_KIND_CAPTURE, volume);
}

void CSoundMgr::SetSpeakerVolume(int volume)
{
    if (m_deviceManager)
        m_deviceManager->SetVolume(ULT_KIND_SPEAKER_VOLUME, volume);
}

int CSoundMgr::GetMicVolume()
{
    return m_deviceManager ? m_deviceManager->GetVolume(ULT_KIND_CAPTURE) : 0;
}

int CSoundMgr::GetSpeakerVolume()
{
    return m_deviceManager ? m_deviceManager->GetVolume(ULT_KIND_SPEAKER_VOLUME) : 0;
}

void CSoundMgr::OnRecordedDataIndicate(const void* data, int length, int)
{
    // Loaded once, so the null test and the call use the same pointer even if Init swaps it
    // meanwhile.
    if (I_soundmgr_callback* callback = m_callback.load())
        callback->OnRecordedData(data, length);
}
