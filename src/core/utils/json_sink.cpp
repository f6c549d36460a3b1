#include "core/utils/json_sink.h"

#include <nlohmann/detail/conversions/to_chars.hpp>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace glimmerpad::utils {

namespace {

// A text that JSON writes as it stands: printable ASCII without a quote or a backslash. Anything
// else (control characters, UTF-8 to check, replace or pass) goes through nlohmann's own writer.
constexpr std::array<bool, 256> kPlainBytes = [] {
    std::array<bool, 256> plain{};
    for (int b = 0x20; b <= 0x7e; ++b)
        plain[static_cast<std::size_t>(b)] = b != '"' && b != '\\';
    return plain;
}();

bool plainText(std::string_view text) {
    bool plain = true;
    for (const char c : text)
        plain &= kPlainBytes[static_cast<unsigned char>(c)];
    return plain;
}

// Most doubles of a reply are whole cents. For those the shortest-digits routine finds the cents'
// own digits, as long as the value lies well inside the span of reals that round to it (its own margin
// is a few thousandths of that span); this writes them without it, in its layout: "12.5", "30.0",
// "0.05". Returns null for any other value, which goes through the routine.
char* writeCents(char* p, double v) {
    const double magnitude = std::fabs(v);
    if (!(magnitude >= 0.01 && magnitude < 1e13)) // one cent apart is then far more than the span
        return nullptr;
    // Read from the bits (the range above holds normal numbers only): magnitude = mantissa * 2^-shift.
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int shift = 1075 - static_cast<int>(bits >> 52);
    // A power of two has a nearer neighbour below; such values are left to the routine.
    if (mantissa == std::uint64_t{1} << 52 || shift < 1 || shift > 62)
        return nullptr;
    const std::uint64_t hundredfold = mantissa * 100; // below 2^60
    const std::uint64_t cents = (hundredfold + (std::uint64_t{1} << (shift - 1))) >> shift;
    // The distance from the value to cents/100, in hundredths of the value's unit in the last place.
    const std::uint64_t centsScaled = cents << shift;
    const std::uint64_t distance = hundredfold > centsScaled ? hundredfold - centsScaled : centsScaled - hundredfold;
    if (distance > 40)
        return nullptr;
    if (std::signbit(v))
        *p++ = '-';
    p = std::to_chars(p, p + 20, cents / 100).ptr;
    *p++ = '.';
    const auto rest = static_cast<unsigned>(cents % 100);
    *p++ = static_cast<char>('0' + rest / 10);
    if (rest % 10 != 0)
        *p++ = static_cast<char>('0' + rest % 10);
    return p;
}

// A copy of up to 16 bytes in at most two moves of a fixed width (overlapping when shorter), longer
// ones through the library: most names and values of a reply are a few bytes long, and the library's
// copy cost more in its call than in its bytes.
void copyShort(char* to, const char* from, std::size_t n) {
    if (n >= 8 && n <= 16) {
        std::uint64_t head = 0, tail = 0;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4 && n < 8) {
        std::uint32_t head = 0, tail = 0;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    } else if (n < 4) {
        for (std::size_t i = 0; i < n; ++i)
            to[i] = from[i];
    } else {
        std::memcpy(to, from, n);
    }
}

} // namespace

struct JsonTextSink::Fallback {
    explicit Fallback(std::string& out)
        : writer(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
                 nlohmann::ordered_json::error_handler_t::replace) {}
    nlohmann::detail::serializer<nlohmann::ordered_json> writer;
};

JsonTextSink::JsonTextSink(std::size_t reserve) : buffer_(std::make_unique<char[]>(kBuffer)) {
    out_.reserve(reserve);
}

JsonTextSink::~JsonTextSink() = default;

std::string JsonTextSink::take() {
    spill();
    comma_ = false;
    return std::move(out_);
}

void JsonTextSink::spill() {
    out_.append(buffer_.get(), used_);
    used_ = 0;
}

void JsonTextSink::put(const char* text, std::size_t n) {
    if (n <= kPiece) {
        copyShort(room(n), text, n);
        used_ += n;
        return;
    }
    spill();
    out_.append(text, n);
}

void JsonTextSink::separate() {
    if (comma_)
        put(',');
    comma_ = true;
}

void JsonTextSink::open(char bracket) {
    char* p = room(2);
    *p = ',';
    p += comma_;
    *p++ = bracket;
    used_ = static_cast<std::size_t>(p - buffer_.get());
    comma_ = false;
}

void JsonTextSink::close(char bracket) {
    put(bracket);
    comma_ = true;
}

void JsonTextSink::raw(std::string_view text) {
    separate();
    put(text.data(), text.size());
}

void JsonTextSink::quoted(const char* text, std::size_t n, bool name) {
    if (n > kPiece) {
        separate();
        put('"');
        put(text, n);
        put("\":", name ? 2 : 1);
    } else {
        char* p = room(n + 4);
        *p = ',';
        p += comma_;
        *p++ = '"';
        copyShort(p, text, n);
        p += n;
        *p++ = '"';
        *p = ':';
        p += name;
        used_ = static_cast<std::size_t>(p - buffer_.get());
    }
    comma_ = !name;
}

void JsonTextSink::key(JsonName name) { quoted(name.text(), name.size(), true); }

void JsonTextSink::keyText(std::string_view name) {
    value(name);
    put(':');
    comma_ = false;
}

void JsonTextSink::value(std::string_view v) {
    if (plainText(v))
        quoted(v.data(), v.size(), false);
    else
        dumped(nlohmann::ordered_json(std::string(v)));
}

void JsonTextSink::value(const nlohmann::ordered_json& v) { dumped(v); }

void JsonTextSink::dumped(const nlohmann::ordered_json& v) {
    separate();
    spill(); // nlohmann's writer appends to the text itself
    if (!fallback_)
        fallback_ = std::make_unique<Fallback>(out_);
    fallback_->writer.dump(v, false, false, 0);
}

void JsonTextSink::members(const nlohmann::ordered_json& object) {
    for (const auto& [name, v] : object.items()) {
        keyText(name);
        value(v);
    }
}

void JsonTextSink::integer(std::int64_t v) {
    separate();
    char* p = room(24);
    used_ = static_cast<std::size_t>(std::to_chars(p, p + 24, v).ptr - buffer_.get());
}

void JsonTextSink::unsignedInteger(std::uint64_t v) {
    separate();
    char* p = room(24);
    used_ = static_cast<std::size_t>(std::to_chars(p, p + 24, v).ptr - buffer_.get());
}

void JsonTextSink::floating(double v) {
    separate();
    if (!std::isfinite(v)) {
        put("null", 4);
        return;
    }
    char* p = room(64);
    char* end = writeCents(p, v);
    if (!end)
        end = nlohmann::detail::to_chars(p, p + 64, v);
    used_ = static_cast<std::size_t>(end - buffer_.get());
}

} // namespace glimmerpad::utils
