#include "input_file.hpp"

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace facetry::bench {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

template <class T>
void read_into(std::FILE* f, T* out, std::size_t count, const char* what) {
    if (count != 0 && std::fread(out, sizeof(T), count, f) != count) {
        throw std::runtime_error(std::string("input file ends inside its ") + what);
    }
}

template <class T>
T read_one(std::FILE* f, const char* what) {
    T value{};
    read_into(f, &value, 1, what);
    return value;
}

std::vector<Edge> read_endpoints(std::FILE* f, std::uint64_t n) {
    std::vector<Vertex> flat(2 * n);
    read_into(f, flat.data(), flat.size(), "edges");
    std::vector<Edge> edges(n);
    for (std::size_t i = 0; i < n; ++i) edges[i] = {flat[2 * i], flat[2 * i + 1]};
    return edges;
}

}  // namespace

CaseInput read_case_input(const std::string& path) {
    const File file(std::fopen(path.c_str(), "rb"));
    if (!file) throw std::runtime_error("cannot open " + path);
    std::FILE* f = file.get();
    char magic[8];
    read_into(f, magic, sizeof magic, "header");
    if (std::memcmp(magic, "FCTRYIN1", sizeof magic) != 0) throw std::runtime_error(path + " is not an input file");
    CaseInput input;
    input.kind = static_cast<InputKind>(read_one<std::uint32_t>(f, "header"));
    read_one<std::uint32_t>(f, "header");
    const auto n = read_one<std::uint64_t>(f, "header");
    switch (input.kind) {
        case InputKind::simplices: {
            const auto m = read_one<std::uint64_t>(f, "header");
            std::vector<std::uint64_t> offsets(n + 1);
            read_into(f, offsets.data(), offsets.size(), "offsets");
            std::vector<Vertex> vertices(m);
            read_into(f, vertices.data(), vertices.size(), "vertices");
            if (offsets.front() != 0 || offsets.back() != m) throw std::runtime_error("offsets do not span the vertices");
            input.simplices.resize(n);
            for (std::size_t s = 0; s < n; ++s) {
                if (offsets[s] > offsets[s + 1]) throw std::runtime_error("offsets decrease");
                input.simplices[s].assign(vertices.begin() + static_cast<std::ptrdiff_t>(offsets[s]),
                                          vertices.begin() + static_cast<std::ptrdiff_t>(offsets[s + 1]));
            }
            break;
        }
        case InputKind::edges:
            input.edges = read_endpoints(f, n);
            break;
        case InputKind::weighted_edges: {
            const std::vector<Edge> edges = read_endpoints(f, n);
            std::vector<double> weights(n);
            read_into(f, weights.data(), weights.size(), "weights");
            input.weighted_edges.resize(n);
            for (std::size_t i = 0; i < n; ++i) input.weighted_edges[i] = {edges[i].u, edges[i].v, weights[i]};
            break;
        }
        default:
            throw std::runtime_error(path + " holds an unknown kind of input");
    }
    if (std::fgetc(f) != EOF) throw std::runtime_error(path + " has bytes past its arrays");
    return input;
}

}  // namespace facetry::bench
