// Rows of text assembled from integer arrays and tables of encoded tokens: the command's JSON and CSV
// written at the speed of copying bytes, whatever the number of components, lives or vertices.
//
// A row is parts[0] field_0 parts[1] field_1 ... parts[n]; field j comes from column j: one value
// (scalar column) or the values offsets[r] .. offsets[r + 1] - 1 joined by the column's separator
// (list column). A value is written as its token when the column has a table (the caller encodes
// each distinct label once: JSON string escaping, a float's shortest form) and as a decimal integer
// otherwise. A CSV column quotes a field holding a token flagged as needing quotes, doubling the
// quotes inside, as Python's csv module does with its minimal quoting.
//
// Costs the bytes written: the checks read only the rows written.
#pragma once

#include <nanobind/nanobind.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace facetry::engine {

struct TokenTable {
    const std::int64_t* offsets = nullptr;  // token t is text[offsets[t] .. offsets[t + 1] - 1]
    std::size_t count = 0;
    const char* text = nullptr;
    std::size_t text_size = 0;
    const std::uint8_t* needs_quotes = nullptr;  // per token, or none
};

struct TextColumn {
    std::size_t rows = 0;
    const std::int64_t* offsets = nullptr;  // rows + 1 entries for a list column, none for a scalar one
    const std::int64_t* values = nullptr;
    std::size_t value_count = 0;
    bool has_table = false;
    TokenTable table;
    std::string separator;  // between a list's values
    bool csv_quote = false;
};

// ValueError for parts that are not one more than the columns, columns of different row counts, and
// offsets of a row of `order` that do not rise within the values; IndexError for a row of `order`
// outside the rows, or one of its values outside its table (or its token outside the text). Touches no
// Python object.
void check_columns(const std::vector<std::string>& parts, const std::vector<TextColumn>& columns,
                   const std::vector<std::int64_t>& order);

// The rows `order` joined by `row_separator`, each row's bytes as above. Needs checked columns;
// touches no Python object.
std::string write_rows(const std::vector<std::string>& parts, const std::vector<TextColumn>& columns,
                       const std::vector<std::int64_t>& order, const std::string& row_separator);

void bind_text_rows(nanobind::module_& module);

}  // namespace facetry::engine
