// Dense vertex ids for the labels of a text file, numbered in the labels' order (integers by value,
// text by its UTF-8 bytes, which is the order of Python's str comparison), so that the engine's order
// of vertices is the labels' order, as the analysis layer's Labelling gives it.
//
// The ids follow from sorting, so they are the same in every process; the hash that finds repeated
// text labels is keyed at random per process (SipHash-1-3, as Python's str hash), so labels chosen
// to collide cannot slow the reading down.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "lib/interrupt.hpp"
#include "lib/types.hpp"

namespace facetry::engine {

// Every label of a file's rows in file order, as ids, and the table of the labels those ids stand for.
struct LabelIds {
    std::vector<Vertex> ids;            // one per label occurrence
    std::vector<std::int64_t> integers;  // integer labels: the value of each id, ascending
    std::string text;                   // text labels: the label of each id, ascending, joined by '\n'
    bool is_text = false;
};

// Integer labels. Cost: the occurrences, plus a sort of them when the values span more than a few
// times their number.
class IntegerLabels {
public:
    void add(std::int64_t value) { values_.push_back(value); }
    LabelIds finish(const Interrupt& interrupt) &&;

private:
    std::vector<std::int64_t> values_;
};

// Text labels (no '\n' inside). Cost: one keyed hash per occurrence, one sort of the distinct ones.
class TextLabels {
public:
    TextLabels();
    // `label` must stay valid until finish() unless `owned` is set, when the text is copied.
    void add(std::string_view label, bool owned = false);
    LabelIds finish(const Interrupt& interrupt) &&;

private:
    std::uint32_t find_or_insert(std::string_view label, bool owned);
    void grow();

    std::uint64_t key_[2];
    std::vector<std::uint64_t> slots_;  // 0 for an empty slot (label_ids.cpp)
    std::vector<std::string_view> distinct_;
    std::vector<std::uint64_t> hashes_;
    std::deque<std::string> owned_;  // copies of labels that are not in the file's bytes as written
    std::vector<Vertex> occurrences_;  // distinct index of each occurrence
};

}  // namespace facetry::engine
