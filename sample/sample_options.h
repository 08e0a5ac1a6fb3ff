// isingsample's option names and the texts their values may take, as the
// help spells them; callers may write them in any case.  One list, which
// the gateway matches and the fuzzer draws from.
#ifndef ISING_SAMPLE_SAMPLE_OPTIONS_H
#define ISING_SAMPLE_SAMPLE_OPTIONS_H

namespace ising {
namespace sampleoption {

constexpr const char* method = "Method";
constexpr const char* sweeps = "Sweeps";
constexpr const char* start = "Start";
constexpr const char* p1 = "P1";
constexpr const char* seed = "Seed";
constexpr const char* resultClass = "Class";

constexpr const char* exact = "exact";
constexpr const char* gibbs = "gibbs";
constexpr const char* automatic = "auto";
constexpr const char* doubles = "double";
constexpr const char* bytes = "int8";

}  // namespace sampleoption
}  // namespace ising

#endif
