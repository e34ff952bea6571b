// Windows type names used across the system's interfaces, mapped to fixed
// Linux types. Wide text is UTF-16 (char16_t), never wchar_t.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using BOOL = int32_t;
using WCHAR = char16_t;
using TCHAR = char16_t;
using LPBYTE = uint8_t*;
using LPCBYTE = const uint8_t*;
using LPTSTR = char16_t*;
using LPCTSTR = const char16_t*;
using LPWSTR = char16_t*;
using LPCWSTR = const char16_t*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

constexpr int OXU_MAX_PATH = 260;

namespace platform {

// Length of a zero-terminated UTF-16 text; null counts as empty.
inline size_t WideLength(const char16_t* text)
{
    if (!text)
        return 0;
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// Same, but never reads past `capacity` units (for fixed-width record fields
// that may be full without a terminator).
inline size_t WideLengthBounded(const char16_t* text, size_t capacity)
{
    if (!text)
        return 0;
    size_t n = 0;
    while (n < capacity && text[n])
        ++n;
    return n;
}

// Copies at most capacity-1 units and always terminates (when capacity > 0).
// Returns the number of units copied.
inline size_t WideCopy(char16_t* dest, size_t capacity, const char16_t* src)
{
    if (!dest || capacity == 0)
        return 0;
    size_t n = 0;
    if (src) {
        while (n + 1 < capacity && src[n]) {
            dest[n] = src[n];
            ++n;
        }
    }
    dest[n] = 0;
    return n;
}

} // namespace platform
