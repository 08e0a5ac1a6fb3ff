// How a gateway ends a call in error and gives the host a warning: by an
// entry of messages.h, whose mnemonic makes the identifier.
#ifndef ISING_CORE_MEX_FAILURE_H
#define ISING_CORE_MEX_FAILURE_H

#include "messages.h"
#include "mex.h"

#include <cstdlib>

namespace ising {
namespace gateway {

// Ends the call with a listed error under its identifier, so that a caller
// can tell one failure from another without matching text.  The host's
// error call does not return (it unwinds or jumps back into the host);
// abort() only tells the compiler so.
[[noreturn]] inline void fail(const ListedMessage& error)
{
    const MessageIdentifier id(mexFunctionName(), error.mnemonic);
    mexErrMsgIdAndTxt(id.text(), verbatimFormat, error.text);
    std::abort();
}

// The same for a listed error whose text is a printf format for figures
// of the call (numbers only): the host formats it.
template <typename... Figures>
[[noreturn]] inline void failWithFigures(const ListedMessage& error, Figures... figures)
{
    const MessageIdentifier id(mexFunctionName(), error.mnemonic);
    mexErrMsgIdAndTxt(id.text(), error.text, figures...);
    std::abort();
}

// Gives the host a listed warning under its identifier, which the user can
// silence (warning('off', id)).  A host may turn a warning into an error and
// end the call there, as a failure would: warn only when the call holds
// nothing of its own (no spin buffer, no scratch memory).
inline void warn(const ListedMessage& warning)
{
    const MessageIdentifier id(mexFunctionName(), warning.mnemonic);
    mexWarnMsgIdAndTxt(id.text(), verbatimFormat, warning.text);
}

// The same for a listed warning whose text is a printf format for figures
// of the call (numbers only, say the effective sample size): the host
// formats it, so no buffer of ours is needed.
template <typename... Figures>
inline void warnWithFigures(const ListedMessage& warning, Figures... figures)
{
    const MessageIdentifier id(mexFunctionName(), warning.mnemonic);
    mexWarnMsgIdAndTxt(id.text(), warning.text, figures...);
}

}  // namespace gateway
}  // namespace ising

#endif
