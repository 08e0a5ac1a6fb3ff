# Checks one built module file: it exports mexFunction and nothing else,
# and it needs nothing beyond the MEX interface and the C and C++ standard
# runtimes (no call of one operating system's own, so the same sources
# build for the other platforms).  Run as
#   cmake -DMODULE=file -DNM=nm -DOBJDUMP=objdump -DWINDOWS=ON|OFF -P check_module_symbols.cmake
if(WINDOWS)
  execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${OBJDUMP} failed on ${MODULE}")
  endif()
  # The export names follow the "[Ordinal/Name Pointer] Table" heading, up
  # to the next blank line.
  string(FIND "${dump}" "[Ordinal/Name Pointer] Table" start)
  set(table "")
  if(start GREATER_EQUAL 0)
    string(SUBSTRING "${dump}" ${start} -1 table)
    string(FIND "${table}" "\n\n" end)
    string(SUBSTRING "${table}" 0 ${end} table)
  endif()
  string(REGEX MATCHALL "\\[ *[0-9]+\\] [A-Za-z_][A-Za-z_0-9@]*" exported "${table}")
  list(TRANSFORM exported REPLACE "^\\[ *[0-9]+\\] " "")
  string(REGEX MATCHALL "DLL Name: [^\n]+" needed "${dump}")
  list(TRANSFORM needed REPLACE "^DLL Name: " "")
  foreach(dll IN LISTS needed)
    string(TOLOWER "${dll}" lower)
    if(NOT lower MATCHES "^(libmx|libmex|msvcrt|kernel32)\\.dll$")
      message(SEND_ERROR "${MODULE} needs ${dll}")
    endif()
  endforeach()
else()
  execute_process(COMMAND ${NM} -D --defined-only --format=posix ${MODULE}
                  OUTPUT_VARIABLE defined RESULT_VARIABLE failed1)
  execute_process(COMMAND ${NM} -D --undefined-only --format=posix ${MODULE}
                  OUTPUT_VARIABLE undefined RESULT_VARIABLE failed2)
  if(failed1 OR failed2)
    message(FATAL_ERROR "${NM} failed on ${MODULE}")
  endif()
  string(REGEX MATCHALL "(^|\n)[^ \n]+" exported "${defined}")
  string(REGEX MATCHALL "(^|\n)[^ \n]+" imported "${undefined}")
  list(TRANSFORM exported STRIP)
  list(TRANSFORM imported STRIP)
  list(TRANSFORM imported REPLACE "@.*" "")
  set(allowed
    "^(mx|mex)[A-Z][A-Za-z0-9]*$"
    "^(calloc|malloc|free|exp|log|ldexp|fabs|tanh|memset|memcpy|memmove|abort|getenv|isspace|isdigit)$"
    # std::thread and its locks, the clocks, and the CPUs the process may
    # use: each platform's own call, chosen in core/thread_policy.cpp
    "^(pthread_[a-z_]+|sched_yield|sched_getaffinity|__sched_cpucount|clock_gettime)$"
    # The C++ standard library: names in std, its type information, new and delete
    "^_Z(NSt|St|TISt|TINSt|TVNSt|TVN10__cxxabiv|n[wa]|d[la])[A-Za-z0-9_]*$"
    # Octave's interrupt flag and handler, in modules built against its headers
    "^(octave_signal_caught|octave_handle_signal)$"
    # The C++ runtime and the loader's hooks
    "^(__gxx_personality_v0|_Unwind_Resume|__cxa_[a-z_]+|_ITM_[A-Za-z]+|__gmon_start__|__stack_chk_fail)$"
    # Arithmetic on exponents (isingexact, the effective sample size) and
    # isingexact's fingerprint text
    "^(snprintf|floor|frexp|nearbyint)$"
    # The BLAS the host has loaded (isingexact's products), and the
    # machine's memory isingexact weighs a call against
    "^dgemm_$"
    "^(sysconf|GlobalMemoryStatusEx)$"
    # Sanitizer and coverage instrumentation, in instrumented builds
    "^__(asan|ubsan|lsan|sanitizer|sancov)")
  foreach(symbol IN LISTS imported)
    set(ok FALSE)
    foreach(pattern IN LISTS allowed)
      if(symbol MATCHES "${pattern}")
        set(ok TRUE)
      endif()
    endforeach()
    if(NOT ok)
      message(SEND_ERROR "${MODULE} imports ${symbol}")
    endif()
  endforeach()
endif()
if(NOT exported STREQUAL "mexFunction")
  message(SEND_ERROR "${MODULE} exports '${exported}', not mexFunction alone")
endif()
