// libmex of the stand-in host: the error call, the console, and the call
// of a module's mexFunction.  The error call never returns: it throws an
// exception of this library's own (as the host under Octave does), or jumps
// back to the call with longjmp.  The Windows DLLs each carry their own
// static unwinder, so there an exception could not cross from libmex
// through the module back to libmex; longjmp is the only way out there.
#define MEX_HOST_API MEXHOST_EXPORT
#define MEXHOST_API MEXHOST_EXPORT
#include "mex_host.h"
#include "mex.h"

#include <csetjmp>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

#if defined(_WIN32)
constexpr bool exceptionsCrossModules = false;
#else
constexpr bool exceptionsCrossModules = true;
#endif

struct CallEnded {};

struct HostState {
    int endMode = exceptionsCrossModules ? MEXHOST_END_BY_EXCEPTION : MEXHOST_END_BY_LONGJMP;
    bool inCall = false;
    std::jmp_buf jump;
    std::string lastError;
    std::string console;
};

HostState& host()
{
    static HostState state;
    return state;
}

[[noreturn]] void endCall(const char* message)
{
    HostState& state = host();
    if (!state.inCall) {
        std::fprintf(stderr, "stand-in host: error call outside a call: %s\n", message);
        std::abort();
    }
    state.lastError = message;
    state.inCall = false;
    if (state.endMode == MEXHOST_END_BY_LONGJMP)
        std::longjmp(state.jump, 1);
    throw CallEnded{};
}

// The modules under Octave are compiled against Octave's mex.h, whose
// mxArray is another type of the same layout, so a call through our pointer
// type is the call the host makes but not, to clang's function sanitizer,
// the same type.
#if defined(__clang__)
#define MEXHOST_CALLS_FOREIGN_TYPES __attribute__((no_sanitize("function")))
#else
#define MEXHOST_CALLS_FOREIGN_TYPES
#endif

// Runs the module; returns whether it ended through the error call.  Kept
// apart so that nothing with a destructor lives in the frame that setjmp
// returns to twice.
MEXHOST_CALLS_FOREIGN_TYPES int runModule(MexFunction f, int nlhs, mxArray** plhs, int nrhs, const mxArray** prhs)
{
    HostState& state = host();
    state.inCall = true;
    if (state.endMode == MEXHOST_END_BY_LONGJMP) {
        if (setjmp(state.jump) != 0)
            return 1;
        f(nlhs, plhs, nrhs, prhs);
        state.inCall = false;
        return 0;
    }
    try {
        f(nlhs, plhs, nrhs, prhs);
    } catch (const CallEnded&) {
        return 1;
    }
    state.inCall = false;
    return 0;
}

}  // namespace

extern "C" void mexErrMsgTxt(const char* text) { endCall(text); }

extern "C" int mexPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length > 0) {
        std::vector<char> text(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        host().console.append(text.data(), static_cast<size_t>(length));
    }
    va_end(again);
    return length;
}

extern "C" int mexhost_setEndMode(int mode)
{
    if (mode == MEXHOST_END_BY_EXCEPTION && !exceptionsCrossModules)
        return 0;
    host().endMode = mode;
    return 1;
}

extern "C" int mexhost_call(MexFunction f, int nlhs, mxArray** plhs, int nrhs, const mxArray** prhs)
{
    host().lastError.clear();
    mexhost_beginCall(endCall);
    const int ended = runModule(f, nlhs, plhs, nrhs, prhs);
    mexhost_finishCall(ended, plhs, static_cast<size_t>(nlhs > 1 ? nlhs : 1));
    return ended;
}

extern "C" const char* mexhost_lastError(void) { return host().lastError.c_str(); }
extern "C" size_t mexhost_lastCallCreated(void) { return mexhost_createdInCall(); }
extern "C" size_t mexhost_lastCallStray(void) { return mexhost_strayInCall(); }
extern "C" const char* mexhost_console(void) { return host().console.c_str(); }
extern "C" void mexhost_clearConsole(void) { host().console.clear(); }

// Octave's interrupt flag and its handler, which modules built against
// Octave's headers read between chunks of work: this host never raises it.
extern "C" {
MEXHOST_EXPORT volatile std::sig_atomic_t octave_signal_caught = 0;
MEXHOST_EXPORT void octave_handle_signal(void) {}
}
