// Fills a fixed-width UTF-8 field of a message record from a QString.
#pragma once

#include <QString>

// Converts the text to UTF-8 (up to its first zero byte). When that fits in
// `size` bytes, copies exactly those bytes to the start of the buffer (no
// terminator: callers zero-fill the field, and a text of exactly `size` bytes
// fills it) and returns their count. Otherwise copies nothing and returns -1.
int ToUtf8Buffer(const QString& text, char* buffer, int size);
