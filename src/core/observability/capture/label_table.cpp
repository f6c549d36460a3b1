/*
 * Turns a label as shown on screen into its English text, or into nothing when the table does not
 * hold it. A label is brought to key form first, and one already in that form is looked up without
 * a copy. The key's hash picks a slot in kSlots, the slot leads to an entry in kEntries, and that
 * entry's `english` index leads to the text returned. The tables are constant and no other state
 * is kept, so calls need no order.
 */
#include "core/observability/capture/label_table.h"

#include <QByteArray>
#include <QtEndian>

#include <cstring>

namespace glimmerpad::obs {

namespace labels {

namespace {

// The key's hash, eight bytes at a time (tools/gen_label_table.py computes the same).
std::uint64_t keyHash(std::string_view bytes) {
    // The length is part of the seed, so a key whose tail is padded with zeros below starts
    // differently from a longer key that really ends in zero bytes.
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ std::uint64_t(bytes.size());
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, bytes.data() + i, 8);
        // Read as little-endian on every machine, so the slots laid out by the generator fit
        // whatever the byte order here.
        h = (h ^ qFromLittleEndian(chunk)) * 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 31;
    }
    if (i < bytes.size()) {
        // The last one to seven bytes are padded to a full chunk: a key of 11 bytes takes one
        // round above and one here, with 3 bytes and 5 zeros.
        unsigned char tail[8] = {};
        std::memcpy(tail, bytes.data() + i, bytes.size() - i);
        std::uint64_t chunk;
        std::memcpy(&chunk, tail, 8);
        h = (h ^ qFromLittleEndian(chunk)) * 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 31;
    }
    return h;
}

} // namespace

int find(std::string_view key) {
    std::uint32_t slot = static_cast<std::uint32_t>(keyHash(key)) & kSlotMask;
    // Ends at a match or an empty slot, so the table must keep at least one -1, or an unknown key
    // would circle forever. The wrap by mask needs a slot count that is a power of two.
    for (;;) {
        const std::int32_t entry = kSlots[slot];
        if (entry < 0)
            return -1;
        const LabelEntry& e = kEntries[entry];
        if (std::size_t(e.length) == key.size() && std::memcmp(e.key, key.data(), key.size()) == 0)
            return entry;
        slot = (slot + 1) & kSlotMask;
    }
}

} // namespace labels

namespace {

bool isAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// White space beyond ASCII that a label may carry (no-break, ideographic and the other spaces).
std::size_t unicodeSpaceLength(std::string_view s, std::size_t i) {
    const auto u = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    if (u(i) == 0xC2 && i + 1 < s.size() && (u(i + 1) == 0xA0 || u(i + 1) == 0x85))
        return 2;
    if (u(i) == 0xE3 && i + 2 < s.size() && u(i + 1) == 0x80 && u(i + 2) == 0x80)
        return 3;   // U+3000
    if (u(i) == 0xE2 && i + 2 < s.size()) {
        const unsigned b = u(i + 1), c = u(i + 2);
        if (b == 0x80 && ((c >= 0x80 && c <= 0x8A) || c == 0xA8 || c == 0xA9 || c == 0xAF))
            return 3;
        if (b == 0x81 && c == 0x9F)
            return 3;   // U+205F
    }
    if (u(i) == 0xE1 && i + 2 < s.size() && u(i + 1) == 0x9A && u(i + 2) == 0x80)
        return 3;   // U+1680
    return 0;
}

// Whether a label already reads as a key: no white space but single inner spaces.
bool alreadyNormal(std::string_view label) {
    if (label.empty() || label.front() == ' ' || label.back() == ' ')
        return false;
    for (std::size_t i = 0; i < label.size(); ++i) {
        const auto c = static_cast<unsigned char>(label[i]);
        if (c == ' ') {
            // Reading one byte ahead stays in range, since a label ending in a space was turned
            // away above.
            if (label[i + 1] == ' ')
                return false;
        } else if (c < 0x80) {
            if (c >= '\t' && c <= '\r')
                return false;
        } else if ((c == 0xC2 || c == 0xE1 || c == 0xE2 || c == 0xE3) && unicodeSpaceLength(label, i)) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> englishOf(int entry) {
    if (entry < 0)
        return std::nullopt;
    const labels::LabelEntry& english = labels::kEntries[labels::kEntries[entry].english];
    return std::string(english.key, std::size_t(english.length));
}

} // namespace

std::optional<std::string> englishLabel(std::string_view label) {
    if (alreadyNormal(label))
        return englishOf(labels::find(label));
    std::string key;
    key.reserve(label.size());
    bool pendingSpace = false;
    for (std::size_t i = 0; i < label.size();) {
        std::size_t width = isAsciiSpace(static_cast<unsigned char>(label[i])) ? 1 : unicodeSpaceLength(label, i);
        if (width) {
            // A space is owed only once the key has text, and it is written only before the next
            // visible byte. Both ends are trimmed this way: "  Gift \t card " becomes "Gift card".
            pendingSpace = !key.empty();
            i += width;
            continue;
        }
        if (pendingSpace) {
            key += ' ';
            pendingSpace = false;
        }
        // Copying byte by byte is enough: the later bytes of a UTF-8 character are 0x80 to 0xBF
        // and never look like the start of a white space.
        key += label[i++];
    }
    if (key.empty())
        return std::nullopt;
    return englishOf(labels::find(key));
}

std::optional<std::string> englishLabel(const QString& label) {
    const QByteArray utf8 = label.toUtf8();
    return englishLabel(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

} // namespace glimmerpad::obs
