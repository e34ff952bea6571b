// QString <-> UTF-16 buffer conversions for the Windows-style records, and
// cuts of UTF-16 text that keep its characters whole.
#pragma once

#include "platform/wintypes.h"

#include <QString>

#include <algorithm>

namespace platform {

inline QString FromWide(const char16_t* text)
{
    return text ? QString::fromUtf16(text, qsizetype(WideLength(text))) : QString();
}

inline QString FromWide(const char16_t* text, size_t capacity)
{
    return text ? QString::fromUtf16(text, qsizetype(WideLengthBounded(text, capacity))) : QString();
}

// Copies into a fixed field of `capacity` units, cut to fit and terminated.
inline size_t ToWide(const QString& text, char16_t* dest, size_t capacity)
{
    if (!dest || capacity == 0)
        return 0;
    const size_t n = std::min(size_t(text.size()), capacity - 1);
    for (size_t i = 0; i < n; ++i)
        dest[i] = char16_t(text.at(qsizetype(i)).unicode());
    dest[n] = 0;
    return n;
}

// The same into a fixed field whose size the compiler knows, so no caller
// writes the size again.
template <size_t N>
inline size_t ToWide(const QString& text, char16_t (&dest)[N])
{
    return ToWide(text, dest, N);
}

// The first `maxUnits` UTF-16 units of `text` at most, never half of a
// surrogate pair.
inline QString LeftWhole(const QString& text, qsizetype maxUnits)
{
    if (text.size() <= maxUnits)
        return text;
    const qsizetype n = maxUnits > 0 && text.at(maxUnits - 1).isHighSurrogate() ? maxUnits - 1 : maxUnits;
    return text.left(std::max<qsizetype>(n, 0));
}

inline const char16_t* WideOf(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

} // namespace platform
