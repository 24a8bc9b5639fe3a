// calculate_persistent_q_components: the lives of the graph q-components while weighted edges are
// added in ascending order of weight.
//
// Computes: the edges with a finite weight are added to an empty graph one at a time, in ascending
// order of weight (equal weights in input order, -0.0 equal to 0.0); after each edge the components
// of the graph so far are those of find_all_q_connected_components with the same max_q. A key (q,
// vertex set) lives from the weight of the step after which some component of level q has exactly
// that vertex set to the weight of the step after which none has; a key present again later starts
// a new life; a life present at the end dies at the last weight. One record per life.
//
// Orders. Guaranteed: records by ending step (deaths non-decreasing), the survivors last; the
// vertices of every record ascend. Unspecified: the order of the records that end at one step.
//
// Route: the growing clique complex (growing_clique_complex.hpp), which keeps the maximal cliques
// and one Dsu per level up to date edge by edge and reports the components each edge changes, so a
// step costs the cliques the edge brings rather than a recomputation; records cost the sum of the
// lives' sizes (calculate_persistence_history keeps the same lives in the space of their merges).
// Errors: SizeLimitExceeded past a 32-bit count; the interrupt's exception; the sink's own.
// References: Das, Svendsen and Tirthapura, "Change-sensitive algorithms for maintaining maximal
// cliques in a dynamic graph", for the update of the maximal cliques.
#pragma once

#include <span>
#include <vector>

#include "lib/interrupt.hpp"
#include "lib/types.hpp"

namespace facetry {

// Takes the records one at a time, each final (labels ascending, birth and death set) and in the
// guaranteed order, as soon as it is: a record ends while the edges are still coming in, so a sink
// that converts and drops each one never holds more than one record's vertices, where the records
// together cost the sum of the lives' sizes.
class PersistenceRecordSink {
public:
    // Once, before the first record: the graph's vertex labels (ascending), among which are all
    // that the records hold, as find_all_q_connected_components gives them for a graph. Valid until
    // the stream returns.
    virtual void begin(std::span<const Vertex> labels) = 0;
    // The next record in the result's order.
    virtual void take(PersistenceRecord&& record) = 0;
    // A survivor that can never change again (a K-clique of a bounded top level), final as soon as
    // it appears: its place is after every record given to take, these in the order given here.
    virtual void take_lasting(PersistenceRecord&& record) = 0;

protected:
    ~PersistenceRecordSink() = default;
};

// Memory: the growing complex and the live keys. Returns the labels given to `begin`.
std::vector<Vertex> stream_persistent_q_components(std::vector<WeightedEdge> edges, CliqueBound max_q,
                                                   PersistenceRecordSink& sink, const Interrupt& interrupt = {});

// The records with the graph's vertex labels (ascending), among which are all that the records hold, as
// find_all_q_connected_components gives them for a graph: the edges are relabelled once.
struct PersistentComponents {
    std::vector<Vertex> vertices;
    std::vector<PersistenceRecord> records;
};
// The stream, collected.
PersistentComponents calculate_persistent_q_components(std::vector<WeightedEdge> edges, CliqueBound max_q,
                                                       const Interrupt& interrupt = {});

}  // namespace facetry
