#include "engine/file_rows.hpp"

#include <algorithm>
#include <utility>

namespace facetry::engine {

namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool line_end(char c) { return c == '\n' || c == '\r'; }

std::size_t line_end_from(std::string_view text, std::size_t at, bool returns) {
    if (!returns) return text.find('\n', at);
    while (at < text.size() && !line_end(text[at])) ++at;
    return at < text.size() ? at : npos;
}

// Calls visit(line) for every line while it returns true; a line ends at \r\n, \r or \n, as
// readers._LINE_ENDS splits. Returns whether every visit did.
template <class Visit>
bool for_each_line(std::string_view text, Visit&& visit) {
    const bool returns = text.find('\r') != npos;
    std::size_t at = 0;
    while (true) {
        const std::size_t end = line_end_from(text, at, returns);
        if (!visit(text.substr(at, end == npos ? npos : end - at))) return false;
        if (end == npos) return true;
        at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
}

// Commas when some line holds one outside its comment and quoted fields, else runs of whitespace. Only
// the lines with a comma are looked at.
Separator told_separator(std::string_view text) {
    for (std::size_t from = 0;;) {
        const std::size_t comma = text.find(',', from);
        if (comma == npos) return {};
        const std::size_t before = text.find_last_of("\r\n", comma);
        const std::size_t start = before == npos ? 0 : before + 1;
        const std::size_t end = line_end_from(text, comma, true);
        if (holds_comma(text.substr(start, end == npos ? npos : end - start))) return {false, ","};
        if (end == npos) return {};
        from = end;
    }
}

std::string unescaped(std::string_view quoted) {
    std::string text;
    text.reserve(quoted.size());
    for (std::size_t at = 0; at < quoted.size(); ++at) {
        text += quoted[at];
        if (quoted[at] == '"') ++at;  // "" stands for one quote
    }
    return text;
}

// Labels as 64-bit integers, while every one is written as one.
struct IntegerSink {
    IntegerLabels labels;
    bool add(const Field& field) {
        std::int64_t value;
        if (field.doubled_quotes || !is_integer_text(field.text) || !parse_int64(field.text, value)) return false;
        labels.add(value);
        return true;
    }
};

struct TextSink {
    TextLabels labels;
    bool all_integers = true;  // every label written as an integer
    bool add(const Field& field) {
        if (field.doubled_quotes) {
            labels.add(unescaped(field.text), true);
            all_integers = false;
        } else {
            labels.add(field.text);
            all_integers = all_integers && is_integer_text(field.text);
        }
        return true;
    }
};

enum class Outcome { read, refused, text_labels };

// One reading of the rows, the labels into `sink`: text_labels when an IntegerSink meets a label that
// is not a 64-bit integer.
template <class Sink>
Outcome read_rows(std::string_view text, RowKind kind, const Separator& separator, Sink& sink, FileRows& rows,
                  const Interrupt& interrupt) {
    std::vector<Field> fields;
    std::size_t entries = 0;
    Outcome outcome = Outcome::read;
    auto stop = [&](Outcome why) {
        outcome = why;
        return false;
    };
    // The labels fields[first .. last - 1]; false when the sink takes no more.
    auto labels = [&](std::size_t first, std::size_t last) {
        for (std::size_t k = first; k < last; ++k) {
            if (!sink.add(fields[k])) return stop(Outcome::text_labels);
        }
        entries += last - first;
        return true;
    };
    auto number = [&](const Field& field, std::int64_t& integer, double& real) {
        const std::string copy = field.doubled_quotes ? unescaped(field.text) : std::string();
        const std::string_view written = field.doubled_quotes ? std::string_view(copy) : field.text;
        const NumberKind found = read_number(written, integer, real);
        if (found == NumberKind::odd) {
            if (!rows.odd_numbers.empty()) rows.odd_numbers += '\n';  // no field is empty
            rows.odd_numbers += written;
        }
        return found;
    };
    const bool done = for_each_line(text, [&](std::string_view line) {
        interrupt.tick();
        fields.clear();
        if (!split_fields(line, separator, fields)) return stop(Outcome::refused);
        if (fields.empty()) return true;
        std::int64_t integer = 0;
        double real = 0;
        switch (kind) {
            case RowKind::edges:
                if (fields.size() < 2) return stop(Outcome::refused);
                if (fields.size() > 2) number(fields[2], integer, real);  // checked, not kept
                return labels(0, 2);
            case RowKind::weighted_edges:
                if (fields.size() < 3) return stop(Outcome::refused);
                rows.weight_kinds.push_back(number(fields[2], integer, real));
                rows.integer_weights.push_back(integer);
                rows.real_weights.push_back(real);
                return labels(0, 2);
            case RowKind::simplices:
            case RowKind::timed_simplices: {
                const std::size_t first = kind == RowKind::timed_simplices ? 1 : 0;  // a time stamp is dropped
                if (fields.size() <= first) return stop(Outcome::refused);
                if (!labels(first, fields.size())) return false;
                rows.offsets.push_back(static_cast<std::int64_t>(entries));
                return true;
            }
        }
        return stop(Outcome::refused);
    });
    return done ? Outcome::read : outcome;
}

// Each row's ids sorted, repeats dropped: rows are small, so a sort per row.
void distinct_rows(FileRows& rows, const Interrupt& interrupt) {
    std::vector<Vertex>& ids = rows.labels.ids;
    Vertex* const begin = ids.data();
    Vertex* kept = begin;
    std::size_t start = 0;
    for (std::size_t row = 1; row < rows.offsets.size(); ++row) {
        const auto end = static_cast<std::size_t>(rows.offsets[row]);
        std::sort(begin + start, begin + end);
        Vertex* const unique_end = std::unique(begin + start, begin + end);
        kept = kept == begin + start ? unique_end : std::move(begin + start, unique_end, kept);  // left, never onto itself
        rows.offsets[row] = kept - begin;
        start = end;
        interrupt.tick();
    }
    ids.resize(static_cast<std::size_t>(kept - begin));
}

// The weights' kinds dropped when every weight is of one kind, and the other kind's values with them.
void uniform_weights(FileRows& rows) {
    const auto& kinds = rows.weight_kinds;
    if (std::all_of(kinds.begin(), kinds.end(), [](NumberKind k) { return k == NumberKind::integer; })) {
        rows.real_weights.clear();
        rows.weight_kinds.clear();
    } else if (std::all_of(kinds.begin(), kinds.end(), [](NumberKind k) { return k == NumberKind::real; })) {
        rows.integer_weights.clear();
        rows.weight_kinds.clear();
    }
}

}  // namespace

std::optional<FileRows> read_file_rows(std::string_view bytes, RowKind kind, std::optional<Separator> separator,
                                       const Interrupt& interrupt) {
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
    if (!is_text(bytes)) return std::nullopt;
    const Separator fields = separator ? *separator : told_separator(bytes);
    FileRows rows;
    const bool simplices = kind == RowKind::simplices || kind == RowKind::timed_simplices;
    if (simplices) rows.offsets.push_back(0);
    IntegerSink integers;
    Outcome outcome = read_rows(bytes, kind, fields, integers, rows, interrupt);
    if (outcome == Outcome::read) {
        rows.labels = std::move(integers.labels).finish(interrupt);
    } else if (outcome == Outcome::text_labels) {
        integers = {};
        rows = {};
        if (simplices) rows.offsets.push_back(0);
        TextSink text;
        outcome = read_rows(bytes, kind, fields, text, rows, interrupt);
        rows.integer_text = text.all_integers;
        if (outcome == Outcome::read) rows.labels = std::move(text.labels).finish(interrupt);
    }
    if (outcome != Outcome::read) return std::nullopt;
    if (simplices) distinct_rows(rows, interrupt);
    if (kind == RowKind::weighted_edges) uniform_weights(rows);
    return rows;
}

}  // namespace facetry::engine
