/*
 * Turns the C-style calls of the kit's interface into calls on the shared KitContext and keeps no
 * state of its own. Each manager counts as a live object there from construction to destruction,
 * which holds the chosen backend in place between calls. Device lists are fetched anew per call,
 * so an index from an earlier count can be out of range by the time it is used.
 */
#include "outside/audiokit/devicemanager.h"

#include "outside/audiokit/kitcontext.h"

#include <algorithm>
#include <cstring>

namespace audiokit {

namespace {

// Returns false and leaves the direction unset for other kinds, so callers must test the result
// first.
bool Direction(int kind, DeviceDirection& direction)
{
    if (kind == ULT_KIND_CAPTURE)
        direction = DeviceDirection::Capture;
    else if (kind == ULT_KIND_PLAYBACK)
        direction = DeviceDirection::Playback;
    else
        return false;
    return true;
}

} // namespace

DeviceManager::DeviceManager()
{
    KitContext::Instance().AddObject();
}

DeviceManager::~DeviceManager()
{
    KitContext::Instance().RemoveObject();
}

void DeviceManager::Release()
{
    delete this;
}

int DeviceManager::GetDeviceCount(int kind)
{
    DeviceDirection direction;
    if (!Direction(kind, direction))
        return 0;
    return int(KitContext::Instance().Backend()->Devices(direction).size());
}

int DeviceManager::GetDeviceName(int kind, int index, char* name, int size)
{
    DeviceDirection direction;
    if (!Direction(kind, direction) || !name || size <= 0 || index < 0)
        return 0;
    const auto devices = KitContext::Instance().Backend()->Devices(direction);
    if (size_t(index) >= devices.size())
        return 0;
    const std::string& text = devices[size_t(index)].name;
    // One byte is kept for the terminator. "Gerät" is 6 bytes; with size 5, n starts at 4, inside
    // the two-byte "ä", and steps back to 3, giving "Ger".
    size_t n = std::min(text.size(), size_t(size - 1));
    // Never cut a UTF-8 sequence in half.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(name, text.data(), n);
    name[n] = '\0';
    return 1;
}

int DeviceManager::SetVolume(int kind, int volume)
{
    if (kind == ULT_KIND_CAPTURE)
        KitContext::Instance().SetMicVolume(volume);
    else if (kind == ULT_KIND_SPEAKER_VOLUME)
        KitContext::Instance().SetSpeakerVolume(volume);
    else
        return -1;
    return 0;
}

int DeviceManager::GetVolume(int kind)
{
    if (kind == ULT_KIND_CAPTURE)
        return KitContext::Instance().MicVolume();
    if (kind == ULT_KIND_SPEAKER_VOLUME)
        return KitContext::Instance().SpeakerVolume();
    return 0;
}

} // namespace audiokit
