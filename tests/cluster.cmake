# Whole-program tests of an analysis made in parts: run ranges and merge,
# resume after a kill or a signal, and the workflow, locally and on a
# single-node cluster started for the test (tests/cli/cluster.sh).
set(CLUSTER_SH ${CMAKE_CURRENT_SOURCE_DIR}/cli/cluster.sh)
set(CLUSTER_CASES parts_merge merge_refusals resume discover_resume signals workflow_local workflow_slurm)
foreach(case ${CLUSTER_CASES})
  add_test(NAME cluster/${case}
           COMMAND bash ${CLUSTER_SH} ${case} $<TARGET_FILE:cisprog>
                   ${CMAKE_CURRENT_SOURCE_DIR}/fixtures ${PROJECT_SOURCE_DIR})
endforeach()
# Without snakemake, or without root and the cluster daemons, those cases
# skip (and fail under CI).
set_tests_properties(cluster/workflow_local cluster/workflow_slurm PROPERTIES SKIP_RETURN_CODE 77)
set_tests_properties(cluster/workflow_slurm PROPERTIES TIMEOUT 600)
