# Runs one fuzz target for SECONDS from a fresh scratch corpus in WORK and the seed
# folders SEEDS, then prints the run's figures. Fails on any finding.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts)
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=20 -rss_limit_mb=4096 -print_final_stats=1
          -artifact_prefix=${WORK}/artifacts/ ${WORK}/corpus ${SEEDS}
  RESULT_VARIABLE rc OUTPUT_FILE ${WORK}/log ERROR_FILE ${WORK}/log)
file(STRINGS ${WORK}/log stats REGEX "^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)")
get_filename_component(name ${FUZZER} NAME)
file(GLOB findings ${WORK}/artifacts/*)
list(LENGTH findings count)
string(REPLACE ";" "  " stats "${stats}")
file(WRITE ${WORK}/summary "${name}: ${stats}  findings: ${count}\n")
message("${name}: ${stats}  findings: ${count}")
if(NOT rc EQUAL 0 OR count GREATER 0)
  file(READ ${WORK}/log log)
  string(LENGTH "${log}" n)
  if(n GREATER 20000)
    math(EXPR from "${n} - 20000")
    string(SUBSTRING "${log}" ${from} -1 log)
  endif()
  message(FATAL_ERROR "${log}\n${name} found a fault (exit ${rc}); inputs in ${WORK}/artifacts")
endif()
