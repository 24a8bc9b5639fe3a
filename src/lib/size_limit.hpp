// An input larger than one of the core's fixed-width counters can hold (32-bit simplex, vertex
// incidence, edge, clique or vertex counts). Unlike InternalFailure this is the caller's input, not a
// fault of the module: the binding reports it as OverflowError with this message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace facetry {

class SizeLimitExceeded : public std::overflow_error {
public:
    using std::overflow_error::overflow_error;
};

// `count` as a 32-bit number, or SizeLimitExceeded saying which count ("simplices", "cliques", ...)
// left the 32-bit range. `limit` lowers the ceiling where the largest value is kept as a marker.
inline std::uint32_t checked_count(std::uint64_t count, const char* what,
                                   std::uint32_t limit = std::numeric_limits<std::uint32_t>::max()) {
    if (count > limit)
        throw SizeLimitExceeded(std::string("too many ") + what + " for 32-bit counts: at most " +
                                std::to_string(limit) + " are supported");
    return static_cast<std::uint32_t>(count);
}

}  // namespace facetry
