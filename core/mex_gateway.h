// The thin layer every plug-in's gateway uses over the MEX interface, as
// one include: failures and warnings (mex_failure.h), argument checks
// (mex_arguments.h), results (mex_results.h), what a call holds and how it
// ends early (mex_call.h), and the samplers' shared gateway
// (mex_sampler_gateway.h).  Only these core/mex_*.h include mex.h.
#ifndef ISING_CORE_MEX_GATEWAY_H
#define ISING_CORE_MEX_GATEWAY_H

#include "mex_arguments.h"
#include "mex_call.h"
#include "mex_failure.h"
#include "mex_results.h"
#include "mex_sampler_gateway.h"

#endif
