// Results handed to numpy without a copy: each vector moves into a capsule that the array owns and
// frees with it. Needs the interpreter lock.
#pragma once

#include <nanobind/nanobind.h>
#include <nanobind/ndarray.h>

#include <memory>
#include <vector>

namespace facetry::engine {

template <class T>
nanobind::object to_numpy(std::vector<T>&& values) {
    auto owned = std::make_unique<std::vector<T>>(std::move(values));
    if (owned->empty()) owned->reserve(1);  // a real address for the empty array
    const nanobind::capsule owner(owned.get(), [](void* vector) noexcept { delete static_cast<std::vector<T>*>(vector); });
    std::vector<T>& kept = *owned.release();
    return nanobind::cast(nanobind::ndarray<nanobind::numpy, T, nanobind::ndim<1>>(kept.data(), {kept.size()}, owner));
}

}  // namespace facetry::engine
