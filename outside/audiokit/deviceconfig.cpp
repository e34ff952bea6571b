/*
 * Reads the device file in one pass, line by line, into the lists and room settings of a
 * DeviceConfig. A section header picks where the keys after it go: a newly added device entry, the
 * room, or nowhere. Unknown sections, unknown keys and lines without '=' are skipped silently, so
 * a file that cannot be opened is the one error reported. Missing names are filled in at the end.
 */
#include "outside/audiokit/deviceconfig.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>

namespace audiokit {

namespace {

std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string Resolve(const std::string& dir, const std::string& path)
{
    // With the device file at conf/devices.ini, "voice.wav" becomes "conf/voice.wav";
    // "/tmp/mic.fifo" stays as it is.
    if (path.empty() || path[0] == '/' || dir.empty())
        return path;
    return dir + "/" + path;
}

// A decimal with a point, whatever the process's numeric locale (a client in
// a language that writes a comma would read "0.5" as 0); 0 when none.
double Decimal(const std::string& text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text after a number is ignored, so "0.5x" gives 0.5; a leading '+' is not accepted and gives
    // 0.
    return error == std::errc() && end != text.data() ? value : 0.0;
}

constexpr size_t kMaxLines = 10000;

} // namespace

bool DeviceConfig::Load(const std::string& path, std::string* error)
{
    std::ifstream in(path);
    if (!in) {
        if (error)
            *error = "cannot open device file " + path;
        return false;
    }
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);

    enum class Section { None, Capture, Playback, Room } section = Section::None;
    FileDeviceEntry* current = nullptr;
    std::string line;
    size_t lines = 0;
    // Past the line limit reading just stops: what was read so far is kept and Load still
    // succeeds.
    while (std::getline(in, line) && ++lines <= kMaxLines) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            const std::string name = Trim(line.substr(1, line.size() - 2));
            // Cleared first, so that keys under an unknown section are dropped instead of changing
            // the device before it.
            current = nullptr;
            if (name == "capture") {
                section = Section::Capture;
                capture.emplace_back();
                // Adding to the vector can move its entries, but this pointer is taken anew after
                // each addition, so it stays valid until the next header.
                current = &capture.back();
            } else if (name == "playback") {
                section = Section::Playback;
                playback.emplace_back();
                current = &playback.back();
            } else if (name == "room") {
                section = Section::Room;
                room = true;
            } else {
                section = Section::None;
            }
            continue;
        }
        // The first '=' splits the line, so a value may itself contain '='.
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        if (section == Section::Room) {
            if (key == "delay_ms")
                roomDelayMs = std::clamp(std::atoi(value.c_str()), 0, 1000);
            else if (key == "gain")
                roomGain = std::clamp(Decimal(value), 0.0, 1.0);
            else if (key == "enabled")
                room = value != "0";
            else if (key == "lockstep")
                roomLockstep = value != "0";
            continue;
        }
        if (!current)
            continue;
        if (key == "name")
            current->name = value;
        else if (key == "source" || key == "sink")
            current->path = Resolve(dir, value);
        else if (key == "fifo") {
            current->path = Resolve(dir, value);
            current->fifo = true;
        } else if (key == "prompt_sink")
            current->promptPath = Resolve(dir, value);
        else if (key == "loop")
            current->loop = value != "0";
        else if (key == "rate")
            current->rate = std::clamp(std::atoi(value.c_str()), 0, 192000);
    }
    // Numbered by position in the list, not by how many lack a name: an unnamed second device is
    // "Capture 2" even when the first has its own name.
    for (size_t i = 0; i < capture.size(); ++i)
        if (capture[i].name.empty())
            capture[i].name = "Capture " + std::to_string(i + 1);
    for (size_t i = 0; i < playback.size(); ++i)
        if (playback[i].name.empty())
            playback[i].name = "Playback " + std::to_string(i + 1);
    return true;
}

} // namespace audiokit
