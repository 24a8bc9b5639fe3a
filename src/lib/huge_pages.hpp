// Large arrays read at scattered places (postings, set members, per-set counters, union-find
// parents) placed in 2 MB pages where the system grants them. Once such an array outgrows the cache,
// each scattered read misses the TLB too, and with 4 KB pages the page-table entries of a few GB no
// longer fit the cache either: every read then costs a table walk to memory before the read itself.
// One 2 MB page covers 512 small ones, so the entries of the whole working state stay cached, and a
// fresh array faults in 512 times fewer pages. The advice must precede the first write to the pages:
// the array is reserved, advised, then filled. Linux only (madvise MADV_HUGEPAGE, which also serves
// systems where transparent huge pages are enabled only on request); elsewhere a plain allocation.
// Cost: one system call per array of at least huge_pages_from bytes (MemoryTuning), none below.
#pragma once

#include <cstddef>
#include <vector>

namespace facetry {

// Asks for 2 MB pages over the whole 2 MB pages inside [begin, begin + bytes), when bytes is at
// least the tuning's huge_pages_from; pages written already keep their size.
void advise_huge_pages(void* begin, std::size_t bytes);

// n copies of value, advised before they are written.
template <class T>
std::vector<T> huge_page_vector(std::size_t n, const T& value = T{}) {
    std::vector<T> items;
    items.reserve(n);
    advise_huge_pages(items.data(), n * sizeof(T));
    items.assign(n, value);
    return items;
}

}  // namespace facetry
