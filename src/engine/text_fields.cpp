#include "engine/text_fields.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace facetry::engine {

namespace {

constexpr std::size_t npos = std::string_view::npos;

unsigned char byte(const char* at) { return static_cast<unsigned char>(*at); }

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// str.isspace() below U+0080: \t \n \v \f \r, the separators \x1c to \x1f, and the space.
constexpr bool ascii_space(unsigned char b) { return (b >= 0x09 && b <= 0x0D) || (b >= 0x1C && b <= 0x20); }

// The byte length of the whitespace character at `at` (as str.isspace() judges), 0 for none. In valid
// UTF-8 a multi-byte whitespace character starts with a lead byte, so a scan may step through a line
// byte by byte and never match inside a character.
std::size_t space_length(const char* at, const char* end) {
    const unsigned char b = byte(at);
    if (b < 0x80) return ascii_space(b) ? 1 : 0;
    const std::size_t left = static_cast<std::size_t>(end - at);
    if (b == 0xC2) return left >= 2 && (byte(at + 1) == 0x85 || byte(at + 1) == 0xA0) ? 2 : 0;  // U+0085, U+00A0
    if (left < 3 || b < 0xE1 || b > 0xE3) return 0;
    const unsigned char b1 = byte(at + 1), b2 = byte(at + 2);
    if (b == 0xE1) return b1 == 0x9A && b2 == 0x80 ? 3 : 0;  // U+1680
    if (b == 0xE3) return b1 == 0x80 && b2 == 0x80 ? 3 : 0;  // U+3000
    if (b1 == 0x80) return b2 <= 0x8A || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF ? 3 : 0;  // U+2000-200A, 2028, 2029, 202F
    return b1 == 0x81 && b2 == 0x9F ? 3 : 0;  // U+205F
}

// The byte length of the whitespace character that ends just before `end`, 0 for none.
std::size_t space_length_before(const char* begin, const char* end) {
    for (std::size_t length = 1; length <= 3 && length <= static_cast<std::size_t>(end - begin); ++length) {
        if (!continuation(byte(end - length))) return space_length(end - length, end) == length ? length : 0;
    }
    return 0;
}

std::string_view strip(std::string_view text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end) {
        const std::size_t length = space_length(begin, end);
        if (length == 0) break;
        begin += length;
    }
    while (end > begin) {
        const std::size_t length = space_length_before(begin, end);
        if (length == 0) break;
        end -= length;
    }
    return {begin, static_cast<std::size_t>(end - begin)};
}

// The end (one past the closing quote) of the quoted field whose quote opens at `open`, npos when
// there is none: a lone quote closes it and "" stands for one quote, as the regular expression
// "((?:[^"]|"")*)" matches. Without a lone quote the match backtracks to the last "" pair, whose
// first quote then closes the field.
std::size_t quoted_end(std::string_view line, std::size_t open) {
    std::size_t last_pair = npos;
    std::size_t at = open + 1;
    while (true) {
        at = line.find('"', at);
        if (at == npos) return last_pair == npos ? npos : last_pair + 1;
        if (at + 1 < line.size() && line[at + 1] == '"') {
            last_pair = at;
            at += 2;
        } else {
            return at + 1;
        }
    }
}

bool separator_at(std::string_view line, std::size_t at, const Separator& separator) {
    const std::string_view c = separator.whitespace_runs ? std::string_view(" ") : separator.character;
    return line.compare(at, c.size(), c) == 0;
}

// A line without a double quote: its comment cut, then split at runs of whitespace, or stripped and
// split at the separator with every field stripped.
bool plain_fields(std::string_view line, const Separator& separator, std::vector<Field>& fields) {
    const std::size_t comment = line.find('#');
    if (comment != npos) line = line.substr(0, comment);
    const char* end = line.data() + line.size();
    if (separator.whitespace_runs) {
        const char* at = line.data();
        while (at < end) {
            std::size_t length = space_length(at, end);
            if (length != 0) {
                at += length;
                continue;
            }
            const char* start = at;
            while (at < end && (length = space_length(at, end)) == 0) ++at;
            fields.push_back({{start, static_cast<std::size_t>(at - start)}});
        }
        return true;
    }
    line = strip(line);
    if (line.empty()) return true;
    std::size_t start = 0;
    while (true) {
        const std::size_t next = line.find(separator.character, start);
        const std::string_view field = strip(line.substr(start, next == npos ? npos : next - start));
        if (field.empty()) return false;
        fields.push_back({field});
        if (next == npos) return true;
        start = next + separator.character.size();
    }
}

// A line with a double quote (anywhere, its comment included): the readers' quoted-field scan.
bool quoted_fields(std::string_view line, const Separator& separator, std::vector<Field>& fields) {
    const bool runs = separator.whitespace_runs;
    const char* base = line.data();
    const char* end = base + line.size();
    const std::size_t n = line.size();
    // Whitespace around fields is skipped, a whitespace separator (a tab) excepted.
    auto blank = [&](std::size_t at) -> std::size_t {
        const std::size_t length = space_length(base + at, end);
        return length != 0 && !runs && separator_at(line, at, separator) ? 0 : length;
    };
    auto skip_blanks = [&](std::size_t at) {
        for (std::size_t length; at < n && (length = blank(at)) != 0;) at += length;
        return at;
    };
    std::size_t at = 0;
    bool expect_field = false;  // after a separator: an empty field if the line ends
    while (true) {
        at = skip_blanks(at);
        if (at == n || line[at] == '#') return !expect_field;
        if (line[at] == '"') {
            const std::size_t close = quoted_end(line, at);
            if (close == npos) return false;
            const std::string_view text = line.substr(at + 1, close - at - 2);
            if (text.empty()) return false;
            fields.push_back({text, text.find("\"\"") != npos});
            const std::size_t after = close;
            at = skip_blanks(close);
            if (at < n && line[at] != '#' && !separator_at(line, at, separator) && !(runs && at > after)) return false;
        } else {
            std::size_t stop = at;
            while (stop < n && line[stop] != '#' && !separator_at(line, stop, separator) &&
                   !(runs && space_length(base + stop, end) != 0)) {
                ++stop;
            }
            const std::string_view text = strip(line.substr(at, stop - at));
            if (text.empty()) return false;
            fields.push_back({text});
            at = stop;
        }
        expect_field = !runs && at < n && separator_at(line, at, separator);
        if (expect_field) at += separator.character.size();
    }
}

bool equal_ignoring_case(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lower[i]) return false;
    }
    return true;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

std::size_t digits(std::string_view text, std::size_t at) {
    while (at < text.size() && digit(text[at])) ++at;
    return at;
}

// Whether `text` is a decimal float as float() writes one in ASCII without digit separators:
// (digits [. [digits]] | . digits) [(e|E) [+-] digits].
bool is_decimal_float(std::string_view text) {
    std::size_t at = digits(text, 0);
    const bool whole = at > 0;
    bool fraction = false;
    if (at < text.size() && text[at] == '.') {
        const std::size_t after = digits(text, at + 1);
        fraction = after > at + 1;
        at = after;
    }
    if (!whole && !fraction) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        const std::size_t after = digits(text, at);
        if (after == at) return false;
        at = after;
    }
    return at == text.size();
}

}  // namespace

bool is_text(std::string_view bytes) {
    const char* at = bytes.data();
    const char* end = at + bytes.size();
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    while (at < end) {
        if (end - at >= 8) {  // eight ASCII bytes, none of them NUL, at a time
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            if ((word & highs) == 0 && ((word - ones) & ~word & highs) == 0) {
                at += 8;
                continue;
            }
        }
        const unsigned char b = byte(at);
        if (b == 0) return false;
        if (b < 0x80) {
            ++at;
            continue;
        }
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0) low = 0xA0;        // no overlong forms
            else if (b == 0xED) high = 0x9F;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;
            else if (b == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end - at) < length) return false;
        if (byte(at + 1) < low || byte(at + 1) > high) return false;
        for (std::size_t k = 2; k < length; ++k) {
            if (!continuation(byte(at + k))) return false;
        }
        at += length;
    }
    return true;
}

bool holds_comma(std::string_view line) {
    for (std::size_t at = 0; at < line.size();) {
        const char c = line[at];
        if (c == '#') return false;
        if (c == ',') return true;
        if (c == '"') {
            const std::size_t close = quoted_end(line, at);
            if (close != npos) {
                at = close;
                continue;
            }
        }
        ++at;
    }
    return false;
}

bool split_fields(std::string_view line, const Separator& separator, std::vector<Field>& fields) {
    return line.find('"') == npos ? plain_fields(line, separator, fields) : quoted_fields(line, separator, fields);
}

bool is_integer_text(std::string_view text) {
    const std::size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    return text.size() > start && digits(text, start) == text.size();
}

bool parse_int64(std::string_view text, std::int64_t& value) {
    const bool negative = text[0] == '-';
    const std::size_t start = text[0] == '+' || negative ? 1 : 0;
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    std::uint64_t magnitude = 0;
    for (std::size_t at = start; at < text.size(); ++at) {
        const auto d = static_cast<std::uint64_t>(text[at] - '0');
        if (magnitude > (limit - d) / 10) return false;
        magnitude = magnitude * 10 + d;
    }
    value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

NumberKind read_number(std::string_view text, std::int64_t& integer, double& real) {
    if (is_integer_text(text)) return parse_int64(text, integer) ? NumberKind::integer : NumberKind::odd;
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view magnitude = !text.empty() && (text[0] == '+' || negative) ? text.substr(1) : text;
    double value;
    if (equal_ignoring_case(magnitude, "inf") || equal_ignoring_case(magnitude, "infinity")) {
        value = std::numeric_limits<double>::infinity();
    } else if (equal_ignoring_case(magnitude, "nan")) {
        value = std::numeric_limits<double>::quiet_NaN();
    } else if (is_decimal_float(magnitude)) {
        // Correctly rounded, as float() is; beyond the range (an infinity, or an underflow float()
        // may read as a subnormal) Python decides.
        const char* end = magnitude.data() + magnitude.size();
        const auto [stop, error] = std::from_chars(magnitude.data(), end, value, std::chars_format::general);
        if (error != std::errc() || stop != end || !std::isfinite(value)) return NumberKind::odd;
    } else {
        return NumberKind::odd;
    }
    real = negative ? -value : value;
    return NumberKind::real;
}

}  // namespace facetry::engine
