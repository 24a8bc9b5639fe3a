#include "lib/huge_pages.hpp"

#include <cstdint>

#include "lib/tuning.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace facetry {

void advise_huge_pages(void* begin, std::size_t bytes) {
    if (begin == nullptr || bytes < tuning().memory.huge_pages_from) return;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
    const auto first = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t low = (first + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t high = (first + bytes) & ~(kHugePage - 1);
    // Advice only: a kernel without transparent huge pages refuses it, and the pages stay small.
    if (high > low) (void)madvise(reinterpret_cast<void*>(low), high - low, MADV_HUGEPAGE);
#endif
}

}  // namespace facetry
