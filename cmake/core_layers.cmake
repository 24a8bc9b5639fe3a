# The core's layers, lowest first: utilities, the overlap engine, the cliques, persistence. A file of
# the core may include only files of its own layer or of a lower one; each layer is a static library
# linked to the one below it. A file belongs to the first layer, in the order below, whose pattern
# matches its path under src/ (new files fall into place by their name).
set(FACETRY_LAYERS base overlap cliques persistence)
set(FACETRY_LAYER_PATTERNS
  persistence "^lib/(edge_filtration|live_keys|persistence_[a-z_]*|persistent_q_components)\\.[ch]pp$"
  persistence "^graph_q_components/(clique_flips|edge_neighbourhood|growing_clique_complex|level_components|maximal_clique_table)\\.[ch]pp$"
  overlap "^lib/(overlap_[a-z_]*|set_family|hierarchical_q_components)\\.[ch]pp$"
  cliques "^graph_q_components/[a-z_]*\\.[ch]pp$"
  base "^lib/[a-z_]*\\.[ch]pp$")

# The layer of `path` (relative to src/), or "" when it is not part of the core.
function(facetry_layer_of path out)
  set(patterns ${FACETRY_LAYER_PATTERNS})
  list(LENGTH patterns count)
  set(layer "")
  set(i 0)
  while(i LESS count)
    list(GET patterns ${i} name)
    math(EXPR next "${i} + 1")
    list(GET patterns ${next} pattern)
    if(path MATCHES "${pattern}")
      set(layer ${name})
      break()
    endif()
    math(EXPR i "${i} + 2")
  endwhile()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

# The core's files under `source_dir`/src, relative to it; a configure globs them again when files
# come or go.
function(facetry_core_files source_dir out)
  set(depends "")
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set(depends CONFIGURE_DEPENDS)
  endif()
  file(GLOB_RECURSE files ${depends} RELATIVE "${source_dir}/src" "${source_dir}/src/lib/*.[ch]pp"
       "${source_dir}/src/graph_q_components/*.[ch]pp")
  set(${out} ${files} PARENT_SCOPE)
endfunction()
