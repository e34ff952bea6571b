// A history record and the mark that says it is recorded, written together.
#pragma once

#include <functional>

// Runs `save`, which writes a record, then `mark`, which notes it, in one
// transaction of the account's database (the default connection): both or
// neither reach the file. Inside a transaction someone else opened, both go
// with that one. True when both did.
bool SaveAndMark(const std::function<bool()>& save, const std::function<bool()>& mark);
