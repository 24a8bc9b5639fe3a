// The one exception type of the core: a violated invariant, carrying where it was detected.
#pragma once

#include <source_location>
#include <stdexcept>
#include <string>

namespace facetry {

class InternalFailure : public std::runtime_error {
public:
    explicit InternalFailure(const std::string& message,
                             std::source_location where = std::source_location::current())
        : std::runtime_error(message), where_(where) {}

    const std::source_location& where() const noexcept { return where_; }

private:
    std::source_location where_;
};

inline void ensure(bool holds, const char* message,
                   std::source_location where = std::source_location::current()) {
    if (!holds) throw InternalFailure(message, where);
}

}  // namespace facetry
