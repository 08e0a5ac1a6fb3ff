#include "info_sink.h"

namespace ising {

// The one list of statistics: a new one is a line here and its class.
InfoSinks infoSinksFor(std::int32_t n, const InfoRequest& request)
{
    InfoSinks sinks;
    sinks.push_back(makeScoreMomentsSink(request.temperatures, request.temperatureCount));
    sinks.push_back(makeSynchronySink(n));
    if (request.triplets || request.fisher)
        sinks.push_back(makeSubsetMomentsSink(n, request.triplets, request.fisher));
    return sinks;
}

}  // namespace ising
