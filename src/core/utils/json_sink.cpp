#include "core/utils/json_sink.h"

#include <nlohmann/detail/conversions/to_chars.hpp>

#include <array>
#include <charconv>
#include <cmath>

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

template <class T> void appendDigits(std::string& out, T v) {
    std::array<char, 24> digits{};
    const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), v).ptr;
    out.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

bool plainText(std::string_view text) {
    bool plain = true;
    for (const char c : text)
        plain &= kPlainBytes[static_cast<unsigned char>(c)];
    return plain;
}

} // namespace

struct JsonTextSink::Fallback {
    explicit Fallback(std::string& out)
        : writer(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
                 nlohmann::ordered_json::error_handler_t::replace) {}
    nlohmann::detail::serializer<nlohmann::ordered_json> writer;
};

JsonTextSink::JsonTextSink(std::string& out) : out_(out) {}

JsonTextSink::~JsonTextSink() = default;

void JsonTextSink::separate() {
    if (comma_)
        out_ += ',';
    comma_ = true;
}

void JsonTextSink::open(char bracket) {
    separate();
    out_ += bracket;
    comma_ = false;
}

void JsonTextSink::close(char bracket) {
    out_ += bracket;
    comma_ = true;
}

void JsonTextSink::raw(std::string_view text) {
    separate();
    out_ += text;
}

void JsonTextSink::key(JsonName name) {
    out_.append(comma_ ? ",\"" : "\"", comma_ ? 2 : 1);
    out_.append(name.text(), name.size());
    out_.append("\":", 2);
    comma_ = false;
}

void JsonTextSink::keyText(std::string_view name) {
    value(name);
    out_ += ':';
    comma_ = false;
}

void JsonTextSink::value(std::string_view v) {
    if (!plainText(v)) {
        dumped(nlohmann::ordered_json(std::string(v)));
        return;
    }
    out_.append(comma_ ? ",\"" : "\"", comma_ ? 2 : 1);
    out_.append(v);
    out_ += '"';
    comma_ = true;
}

void JsonTextSink::value(const nlohmann::ordered_json& v) { dumped(v); }

void JsonTextSink::dumped(const nlohmann::ordered_json& v) {
    separate();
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
    appendDigits(out_, v);
}

void JsonTextSink::unsignedInteger(std::uint64_t v) {
    separate();
    appendDigits(out_, v);
}

void JsonTextSink::floating(double v) {
    separate();
    if (!std::isfinite(v)) {
        out_ += "null";
        return;
    }
    std::array<char, 64> digits{};
    char* end = nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), v);
    out_.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

} // namespace glimmerpad::utils
