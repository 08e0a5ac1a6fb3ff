# Checks the object files compiled for AVX2 (names ending in _avx2.cpp.o):
# they may define no weak or unique symbol.  Those are the inline functions
# and template instances that other units define too; the linker keeps any
# one copy, and a copy compiled for AVX2 would then run in baseline code on
# processors without it.  Run as
#   cmake "-DOBJECTS=a.o;b.o;..." -DNM=nm -P check_avx2_units.cmake
set(checked 0)
foreach(object IN LISTS OBJECTS)
  if(NOT object MATCHES "_avx2\\.cpp\\.o(bj)?$")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  execute_process(COMMAND ${NM} --defined-only --format=posix ${object}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} failed on ${object}")
  endif()
  string(REGEX MATCHALL "(^|\n)[^ \n]+ [WwVvu]( |\n)" shared "${symbols}")
  foreach(symbol IN LISTS shared)
    string(STRIP "${symbol}" symbol)
    string(REGEX REPLACE " [WwVvu]$" "" symbol "${symbol}")
    message(SEND_ERROR "${object} defines the weak symbol ${symbol}")
  endforeach()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no AVX2 unit among ${OBJECTS}")
endif()
message(STATUS "${checked} AVX2 unit(s) define no weak symbol")
