// The engine's reader of the command's text files; its docstring is in module.cpp.
#pragma once

#include <nanobind/nanobind.h>

namespace facetry::engine {

nanobind::object read_rows(nanobind::handle data, nanobind::handle kind, nanobind::handle separator);

}  // namespace facetry::engine
