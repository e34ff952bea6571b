// The twelve keys of the dial page, of the session window's keypad and of
// the in-call keypad, in grid order (1 2 3 / 4 5 6 / 7 8 9 / star 0 pound):
// picture stem, character, tone file stem and key value (10 star, 11 pound).
// The value is what the keypads hand on; in a phone call the IP-call module
// manager sends it as its DTMF symbol (the digit, "*" or "#").
#pragma once

struct PadKey
{
    const char* stem;
    char character;
    const char* tone;
    int value;
};

inline constexpr int PadKeyStar = 10;
inline constexpr int PadKeyPound = 11;

inline constexpr PadKey kSessionPadKeys[12] = {
    {"1", '1', "1", 1},          {"2", '2', "2", 2},    {"3", '3', "3", 3},
    {"4", '4', "4", 4},          {"5", '5', "5", 5},    {"6", '6', "6", 6},
    {"7", '7', "7", 7},          {"8", '8', "8", 8},    {"9", '9', "9", 9},
    {"star", '*', "star", PadKeyStar}, {"0", '0', "0", 0}, {"well", '#', "pound", PadKeyPound},
};
