#pragma once

namespace kyo::engine {

struct CodePageTable {
    int number;
    char16_t toUnicode[256];
};

extern const CodePageTable kCodePageTables[];
extern const int kCodePageTableCount;

} // namespace kyo::engine
