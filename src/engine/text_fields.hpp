// The fields of one line of the command's text files, by the rules of facetry_analysis.readers: a
// comment from '#', fields at runs of whitespace or at one separator character, quoted fields. The
// text is UTF-8 (checked first, by is_text), so whitespace is what Python's str.isspace() calls
// whitespace, multi-byte characters included.
//
// Every function here only accepts: a line the Python reader would refuse (an empty field, an
// unclosed quote, text after a closing quote) makes split_fields return false, and the caller hands
// the file to that reader, which words the message. Costs: linear in the line's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace facetry::engine {

// Whether `bytes` decode as UTF-8 by Python's strict decoder (no surrogates, no overlong forms,
// nothing above U+10FFFF) and hold no NUL character.
bool is_text(std::string_view bytes);

// How fields are separated: at runs of whitespace, or at one character (its UTF-8 bytes).
struct Separator {
    bool whitespace_runs = true;
    std::string_view character;
};

// Whether `line` holds a comma outside its comment and its quoted fields: what makes a file
// comma-separated.
bool holds_comma(std::string_view line);

struct Field {
    std::string_view text;      // without its quotes
    bool doubled_quotes = false;  // quoted, with "" standing for one quote inside
};

// The fields of `line` appended to `fields` (none for a blank or comment line); false when the
// Python reader refuses the line.
bool split_fields(std::string_view line, const Separator& separator, std::vector<Field>& fields);

// Whether `text` is written as an integer: [+-]?[0-9]+ in ASCII digits.
bool is_integer_text(std::string_view text);

// The value of integer text, false when it lies beyond 64 bits.
bool parse_int64(std::string_view text, std::int64_t& value);

// A number as facetry_analysis.weights.from_text reads it: an int when written as an integer, else
// a float; `odd` for text whose value only Python decides (an integer beyond 64 bits, a float
// beyond the doubles' range, digit separators, other scripts' digits, or no number at all).
enum class NumberKind : std::uint8_t { integer, real, odd };
NumberKind read_number(std::string_view text, std::int64_t& integer, double& real);

}  // namespace facetry::engine
