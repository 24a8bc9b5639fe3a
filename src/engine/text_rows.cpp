#include "engine/text_rows.hpp"

#include <nanobind/ndarray.h>

#include <charconv>
#include <string_view>

namespace facetry::engine {

namespace nb = nanobind;

namespace {

std::string_view token(const TokenTable& table, std::int64_t t) {
    const auto start = static_cast<std::size_t>(table.offsets[t]);
    return {table.text + start, static_cast<std::size_t>(table.offsets[t + 1]) - start};
}

void append_value(std::string& out, const TextColumn& column, std::int64_t value) {
    if (column.has_table) {
        out += token(column.table, value);
        return;
    }
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, written.ptr);
}

// Python's csv writer doubles each quote inside a quoted field.
void append_quoted(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
}

void append_field(std::string& out, const TextColumn& column, std::size_t row) {
    const std::int64_t first = column.offsets == nullptr ? static_cast<std::int64_t>(row) : column.offsets[row];
    const std::int64_t last = column.offsets == nullptr ? first + 1 : column.offsets[row + 1];
    bool quoted = false;
    if (column.csv_quote && column.has_table && column.table.needs_quotes != nullptr)
        for (std::int64_t i = first; i < last && !quoted; ++i) quoted = column.table.needs_quotes[column.values[i]] != 0;
    if (!quoted) {
        for (std::int64_t i = first; i < last; ++i) {
            if (i > first) out += column.separator;
            append_value(out, column, column.values[i]);
        }
        return;
    }
    out += '"';
    for (std::int64_t i = first; i < last; ++i) {
        if (i > first) append_quoted(out, column.separator);
        append_quoted(out, token(column.table, column.values[i]));
    }
    out += '"';
}

// A one-dimensional contiguous array of T, as the layer hands them over (numpy's astype makes one).
template <class T>
using Flat = nb::ndarray<const T, nb::ndim<1>, nb::c_contig, nb::device::cpu>;

std::string bytes_of(nb::handle object) {
    const auto bytes = nb::cast<nb::bytes>(object);
    return {bytes.c_str(), bytes.size()};
}

bool token_fits(const TokenTable& table, std::int64_t t) {
    return t >= 0 && static_cast<std::size_t>(t) < table.count && 0 <= table.offsets[t] &&
           table.offsets[t] <= table.offsets[t + 1] && static_cast<std::size_t>(table.offsets[t + 1]) <= table.text_size;
}

}  // namespace

void check_columns(const std::vector<std::string>& parts, const std::vector<TextColumn>& columns,
                   const std::vector<std::int64_t>& order) {
    if (parts.size() != columns.size() + 1) throw nb::value_error("parts must be one more than the columns");
    for (const TextColumn& column : columns)
        if (column.rows != columns.front().rows) throw nb::value_error("the columns must have as many rows");
    const std::size_t rows = columns.empty() ? 0 : columns.front().rows;
    // Only what the rows of `order` read is checked: a chunk of a long column costs its own rows.
    for (const std::int64_t row : order) {
        if (row < 0 || static_cast<std::size_t>(row) >= rows) throw nb::index_error("a row of order is outside the rows");
        for (const TextColumn& column : columns) {
            std::int64_t first = row, last = row + 1;
            if (column.offsets != nullptr) {
                first = column.offsets[row], last = column.offsets[row + 1];
                if (first < 0 || last < first || static_cast<std::size_t>(last) > column.value_count)
                    throw nb::value_error("offsets must rise within the values");
            }
            if (!column.has_table) continue;
            for (std::int64_t i = first; i < last; ++i)
                if (!token_fits(column.table, column.values[i]))
                    throw nb::index_error("a value is outside its token table");
        }
    }
}

std::string write_rows(const std::vector<std::string>& parts, const std::vector<TextColumn>& columns,
                       const std::vector<std::int64_t>& order, const std::string& row_separator) {
    std::string out;
    // A first guess at the size: the literal parts, and a few bytes for every value.
    std::size_t guess = row_separator.size();
    for (const std::string& part : parts) guess += part.size();
    guess *= order.size();
    for (const TextColumn& column : columns)
        guess += column.rows == 0 ? 0 : 4 * column.value_count / column.rows * order.size();
    out.reserve(guess);
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k > 0) out += row_separator;
        const auto row = static_cast<std::size_t>(order[k]);
        out += parts[0];
        for (std::size_t j = 0; j < columns.size(); ++j) {
            append_field(out, columns[j], row);
            out += parts[j + 1];
        }
    }
    return out;
}

namespace {

// Holds the arrays of one call alive while their memory is read without the interpreter lock.
struct HeldColumns {
    std::vector<Flat<std::int64_t>> integers;
    std::vector<Flat<std::uint8_t>> flags;
    std::vector<nb::bytes> texts;
    std::vector<TextColumn> columns;
};

const std::int64_t* held(HeldColumns& held, nb::handle array, std::size_t& size) {
    held.integers.push_back(nb::cast<Flat<std::int64_t>>(array));
    size = held.integers.back().shape(0);
    return held.integers.back().data();
}

TextColumn read_column(HeldColumns& keep, nb::handle given) {
    const auto fields = nb::cast<nb::tuple>(given);
    if (fields.size() != 5) throw nb::value_error("a column is (offsets, values, table, separator, csv_quote)");
    TextColumn column;
    column.values = held(keep, fields[1], column.value_count);
    column.rows = column.value_count;
    if (!fields[0].is_none()) {
        std::size_t entries = 0;
        column.offsets = held(keep, fields[0], entries);
        if (entries == 0) throw nb::value_error("offsets must hold the rows plus one");
        column.rows = entries - 1;
    }
    if (!fields[2].is_none()) {
        const auto table = nb::cast<nb::tuple>(fields[2]);
        if (table.size() != 3) throw nb::value_error("a token table is (offsets, text, needs_quotes)");
        std::size_t entries = 0;
        column.table.offsets = held(keep, table[0], entries);
        if (entries == 0) throw nb::value_error("token offsets must hold the tokens plus one");
        column.table.count = entries - 1;
        keep.texts.push_back(nb::cast<nb::bytes>(table[1]));
        column.table.text = keep.texts.back().c_str();
        column.table.text_size = keep.texts.back().size();
        if (!table[2].is_none()) {
            keep.flags.push_back(nb::cast<Flat<std::uint8_t>>(table[2]));
            if (keep.flags.back().shape(0) != column.table.count)
                throw nb::value_error("needs_quotes must hold one flag per token");
            column.table.needs_quotes = keep.flags.back().data();
        }
        column.has_table = true;
    }
    column.separator = bytes_of(fields[3]);
    column.csv_quote = nb::cast<bool>(fields[4]);
    return column;
}

constexpr const char* kWriteRowsDoc = R"(Rows of text from integer arrays, for the command's JSON and CSV.

parts is a list of n + 1 bytes and columns a list of n tuples (offsets, values,
table, separator, csv_quote): offsets None for one value per row, else an int64
array of rows + 1 entries (row r holds values[offsets[r] : offsets[r + 1]],
joined by the bytes separator); values an int64 array; table None (a value is
written in decimal) or (token_offsets, text, needs_quotes), where token t is
text[token_offsets[t] : token_offsets[t + 1]] and needs_quotes None or a uint8
flag per token. With csv_quote, a field holding a flagged token is written in
double quotes, each quote inside doubled. Row r is parts[0] field_0(r) parts[1]
... parts[n]; the rows of order (an int64 array; None: every row in turn) are
joined by row_separator. Releases the interpreter lock while writing.
)";

nb::bytes write_rows_entry(nb::list parts_object, nb::list columns_object, nb::handle order_object,
                           nb::bytes row_separator_object) {
    std::vector<std::string> parts;
    for (nb::handle part : parts_object) parts.push_back(bytes_of(part));
    HeldColumns keep;  // the arrays' memory stays where it is as the vectors grow
    for (nb::handle given : columns_object) keep.columns.push_back(read_column(keep, given));
    std::vector<std::int64_t> order;
    if (order_object.is_none()) {
        order.resize(keep.columns.empty() ? 0 : keep.columns.front().rows);
        for (std::size_t r = 0; r < order.size(); ++r) order[r] = static_cast<std::int64_t>(r);
    } else {
        const auto given = nb::cast<Flat<std::int64_t>>(order_object);
        order.assign(given.data(), given.data() + given.shape(0));
    }
    const std::string row_separator = bytes_of(row_separator_object);
    std::string text;
    {
        const nb::gil_scoped_release unlocked;
        check_columns(parts, keep.columns, order);
        text = write_rows(parts, keep.columns, order, row_separator);
    }
    return nb::bytes(text.data(), text.size());
}

}  // namespace

void bind_text_rows(nb::module_& module) {
    module.def("write_rows", &write_rows_entry, nb::arg("parts"), nb::arg("columns"), nb::arg("order").none(),
               nb::arg("row_separator"), kWriteRowsDoc);
}

}  // namespace facetry::engine
