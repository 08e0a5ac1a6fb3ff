// libmex of the stand-in host: the error calls, warnings, the console, and
// the call of a module's mexFunction.  Warnings are recorded, like the
// error, for the test to look at.  The error calls never return: they throw an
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

struct Warning {
    std::string id;
    std::string text;
};

struct HostState {
    int endMode = exceptionsCrossModules ? MEXHOST_END_BY_EXCEPTION : MEXHOST_END_BY_LONGJMP;
    bool inCall = false;
    std::jmp_buf jump;
    std::string functionName;
    std::string lastError;
    std::string lastErrorId;
    std::vector<Warning> warnings;
    std::string console;
};

HostState& host()
{
    static HostState state;
    return state;
}

std::string formatted(const char* format, va_list args)
{
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    std::string text;
    if (length > 0) {
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        text.assign(buffer.data(), static_cast<size_t>(length));
    }
    va_end(again);
    return text;
}

void requireCall(const char* what)
{
    if (!host().inCall) {
        std::fprintf(stderr, "stand-in host: %s outside a call\n", what);
        std::abort();
    }
}
// Ends the call whose error the state already holds.  Nothing with a
// destructor may be alive in the frames that longjmp leaves, here or in
// the callers below.
[[noreturn]] void endCallWithError()
{
    HostState& state = host();
    if (!state.inCall) {
        std::fprintf(stderr, "stand-in host: error call outside a call: %s\n", state.lastError.c_str());
        std::abort();
    }
    state.inCall = false;
    if (state.endMode == MEXHOST_END_BY_LONGJMP)
        std::longjmp(state.jump, 1);
    throw CallEnded{};
}

// How libmx ends a call, and mexErrMsgTxt: no identifier.
[[noreturn]] void endCall(const char* message)
{
    host().lastError = message;
    host().lastErrorId.clear();
    endCallWithError();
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

// The message is formatted straight into the state: no temporary of this
// frame is alive when longjmp leaves it.
extern "C" void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    host().lastError = formatted(format, args);
    va_end(args);
    host().lastErrorId = identifier;
    endCallWithError();
}

extern "C" void mexWarnMsgIdAndTxt(const char* identifier, const char* format, ...)
{
    requireCall("warning");
    va_list args;
    va_start(args, format);
    host().warnings.push_back({identifier, formatted(format, args)});
    va_end(args);
}

extern "C" const char* mexFunctionName(void)
{
    requireCall("mexFunctionName");
    return host().functionName.c_str();
}

extern "C" int mexPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatted(format, args);
    va_end(args);
    host().console += text;
    return static_cast<int>(text.size());
}

// Octave's interrupt flag and its handler, which modules built against
// Octave's headers look at between chunks of work.  A test raises the flag
// while a call runs; octave_quit() lowers it and calls the handler, which
// here does nothing (Octave's raises its interrupt), so the module then ends
// the call through the error call.
extern "C" {
MEXHOST_EXPORT volatile sig_atomic_t octave_signal_caught = 0;
MEXHOST_EXPORT void octave_handle_signal(void) {}
}

extern "C" int mexhost_setEndMode(int mode)
{
    if (mode == MEXHOST_END_BY_EXCEPTION && !exceptionsCrossModules)
        return 0;
    host().endMode = mode;
    return 1;
}

extern "C" int mexhost_call(const char* name, MexFunction f, int nlhs, mxArray** plhs, int nrhs,
                            const mxArray** prhs)
{
    host().functionName = name;
    host().lastError.clear();
    host().lastErrorId.clear();
    host().warnings.clear();
    mexhost_beginCall(endCall);
    const int ended = runModule(f, nlhs, plhs, nrhs, prhs);
    mexhost_finishCall(ended, plhs, static_cast<size_t>(nlhs > 1 ? nlhs : 1));
    return ended;
}

extern "C" void mexhost_raiseInterrupt(void) { octave_signal_caught = 1; }
extern "C" int mexhost_interruptPending(void) { return octave_signal_caught != 0; }

extern "C" const char* mexhost_lastError(void) { return host().lastError.c_str(); }
extern "C" const char* mexhost_lastErrorId(void) { return host().lastErrorId.c_str(); }
extern "C" size_t mexhost_warningCount(void) { return host().warnings.size(); }
extern "C" const char* mexhost_warningId(size_t i) { return host().warnings.at(i).id.c_str(); }
extern "C" const char* mexhost_warningText(size_t i) { return host().warnings.at(i).text.c_str(); }
extern "C" size_t mexhost_lastCallCreated(void) { return mexhost_createdInCall(); }
extern "C" size_t mexhost_lastCallStray(void) { return mexhost_strayInCall(); }
extern "C" const char* mexhost_console(void) { return host().console.c_str(); }
extern "C" void mexhost_clearConsole(void) { host().console.clear(); }

