// The components of one level, stored flat: component i is members[ends[i - 1] .. ends[i]), the first
// starting at 0. A level is then two allocations however many components it has (none while empty,
// as for the many levels above the triples of one large simplex), and a component costs 8 bytes
// beside its members rather than a vector and its heap block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

namespace facetry {

template <class Member>
struct FlatComponents {
    std::vector<std::size_t> ends;
    std::vector<Member> members;

    std::size_t size() const { return ends.size(); }
    bool empty() const { return ends.empty(); }
    std::size_t begin_of(std::size_t i) const { return i == 0 ? 0 : ends[i - 1]; }
    std::span<const Member> operator[](std::size_t i) const {
        return {members.data() + begin_of(i), members.data() + ends[i]};
    }

    // The members appended since the last close form the next component.
    void close_component() { ends.push_back(members.size()); }
    template <class Range>
    void add(const Range& component) {
        members.insert(members.end(), std::begin(component), std::end(component));
        close_component();
    }
    void reserve(std::size_t components, std::size_t member_count) {
        ends.reserve(components);
        members.reserve(member_count);
    }

    // Iteration yields each component as a span.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::span<const Member>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        const_iterator() = default;
        const_iterator(const FlatComponents* level, std::size_t i) : level_(level), i_(i) {}
        value_type operator*() const { return (*level_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++i_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return i_ == other.i_; }

    private:
        const FlatComponents* level_ = nullptr;
        std::size_t i_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
};

}  // namespace facetry
