# Runs the demo as scripts/demo.sh does, in a folder of its own, and checks
# that it finished and wrote its plots as PNG files.
#   cmake -DOCTAVE_CLI=... -DPLUGIN_DIR=... -DDEMO=.../ising_demo.m -DWORK_DIR=... -P run_demo.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(
  COMMAND ${OCTAVE_CLI} -q -H --no-window-system --path ${PLUGIN_DIR} ${DEMO}
  WORKING_DIRECTORY ${WORK_DIR}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
message("${output}${errors}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the demo failed: ${status}")
endif()
foreach(expected "logZ = " "nsamples   quessit   brimmow" "nsweeps   error"
                 "final error of the recovered model" "RMS error of the fitted W and b"
                 "pairwise fraction")
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the demo did not print '${expected}'")
  endif()
endforeach()
foreach(name ising_convergence.png ising_fit_recovery.png ising_synchrony.png)
  set(plot ${WORK_DIR}/${name})
  if(NOT EXISTS ${plot})
    message(FATAL_ERROR "the demo wrote no ${plot}")
  endif()
  file(READ ${plot} magic LIMIT 8 HEX)
  if(NOT magic STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${plot} is not a PNG")
  endif()
endforeach()
