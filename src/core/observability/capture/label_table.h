#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glimmerpad::obs {

// The English form of a label seen on screen: its runs of white space read as one space, trimmed,
// and looked up among the program's own interface texts (English, and Traditional Chinese mapped to
// the English of the same message). A text that is not one of them (a name, an amount, a phone
// number, a digit key) has none.
std::optional<std::string> englishLabel(std::string_view label);
std::optional<std::string> englishLabel(const QString& label);

namespace labels {

// The generated table (tools/gen_label_table.py): every key once, sorted; `english` is the index
// of the entry whose key is the English form.
struct LabelEntry {
    const char* key;
    std::int32_t length;
    std::int32_t english;
};
extern const LabelEntry kEntries[];
extern const int kEntryCount;
// Open addressing over a hash of the key's UTF-8 bytes with linear probing; -1 is an empty slot.
extern const std::int32_t kSlots[];
extern const std::uint32_t kSlotMask;

// The entry of an exact (already normalised) key, or -1.
int find(std::string_view key);

} // namespace labels

} // namespace glimmerpad::obs
