// The test side of our stand-in MEX host: what a test needs to build
// arguments, call a module's mexFunction as a host does, and look at what
// the call left behind.  libmx holds the arrays, libmex the error call, the
// console and the call itself; both export plain C functions so that the
// Windows DLLs, each with its own static C++ runtime, pass only plain
// values between them.
#ifndef ISING_TESTS_HOST_MEX_HOST_H
#define ISING_TESTS_HOST_MEX_HOST_H

#include <stddef.h>

#if defined(_WIN32)
#define MEXHOST_EXPORT __declspec(dllexport)
#else
#define MEXHOST_EXPORT __attribute__((visibility("default")))
#endif
#ifndef MEXHOST_API
#define MEXHOST_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct mxArray_tag mxArray;
typedef void (*MexFunction)(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

// Classes enough to tell a real double from everything else.
enum MexHostClass {
    MEXHOST_DOUBLE,
    MEXHOST_SINGLE,
    MEXHOST_INT32,
    MEXHOST_UINT8,
    MEXHOST_INT8,
    MEXHOST_LOGICAL,
    MEXHOST_CHAR,
    MEXHOST_CELL,
    MEXHOST_STRUCT,
    MEXHOST_CLASS_COUNT
};

enum MexHostEndMode { MEXHOST_END_BY_EXCEPTION, MEXHOST_END_BY_LONGJMP };

/* libmx */
// A zero-filled rows x columns array of `cls`; `complex` adds an imaginary
// part (numeric classes only).
MEXHOST_API mxArray* mexhost_createArray(int cls, size_t rows, size_t columns, int complex);
// A sparse double array with room for `capacity` nonzeros.
MEXHOST_API mxArray* mexhost_createSparse(size_t rows, size_t columns, size_t capacity);
// A real double array that claims rows x columns but holds one element:
// lets a test ask for a spin buffer no machine can give.
MEXHOST_API mxArray* mexhost_createClaimingShape(size_t rows, size_t columns);
MEXHOST_API void* mexhost_realData(mxArray* a);
MEXHOST_API void* mexhost_imagData(mxArray* a);
MEXHOST_API int mexhost_classOf(const mxArray* a);
MEXHOST_API int mexhost_isComplex(const mxArray* a);
// The value of field `name` of a struct result (null when it has none).
MEXHOST_API mxArray* mexhost_field(const mxArray* s, const char* name);
MEXHOST_API void mexhost_destroyArray(mxArray* a);
// Whether `a` is an array this host made and has not destroyed.
MEXHOST_API int mexhost_isLive(const mxArray* a);
MEXHOST_API size_t mexhost_liveArrays(void);
// The next `successes` creations succeed and the one after ends the call,
// as a host out of memory would; a negative count never fails.
MEXHOST_API void mexhost_failCreationAfter(int successes);

/* libmex */
// Chooses how mexErrMsgTxt leaves the module; returns 0 when this build
// cannot end a call that way (exceptions across the Windows DLLs).
MEXHOST_API int mexhost_setEndMode(int mode);
// Calls `f` as a host does.  Returns 1 when the call ended through the
// error call, 0 when it returned.  Arrays the call created and did not hand
// over through plhs[0 .. max(nlhs,1)) are destroyed, as a host reclaims
// them; all of them when the call ended in an error.
// `name` is what mexFunctionName gives during the call.
MEXHOST_API int mexhost_call(const char* name, MexFunction f, int nlhs, mxArray** plhs, int nrhs,
                             const mxArray** prhs);
// The text of the last error, exactly as the module passed it (formatted),
// and its identifier ("" from mexErrMsgTxt and from this host's own errors).
MEXHOST_API const char* mexhost_lastError(void);
MEXHOST_API const char* mexhost_lastErrorId(void);
// The warnings of the last call, in order: identifier and formatted text.
MEXHOST_API size_t mexhost_warningCount(void);
MEXHOST_API const char* mexhost_warningId(size_t i);
MEXHOST_API const char* mexhost_warningText(size_t i);
// Arrays created during the last call, and those of them not handed over.
MEXHOST_API size_t mexhost_lastCallCreated(void);
MEXHOST_API size_t mexhost_lastCallStray(void);
// Raises the interrupt flag of Octave's (what Ctrl-C does there), which
// modules built for Octave poll; and whether it is still raised.
MEXHOST_API void mexhost_raiseInterrupt(void);
MEXHOST_API int mexhost_interruptPending(void);
// Everything printed through mexPrintf since the last clearing.
MEXHOST_API const char* mexhost_console(void);
MEXHOST_API void mexhost_clearConsole(void);

/* Between libmex and libmx: the call's bookkeeping and how a failed
   creation ends the call. */
MEXHOST_API void mexhost_beginCall(void (*endCall)(const char* message));
MEXHOST_API void mexhost_finishCall(int ended, mxArray* const* slots, size_t slotCount);
MEXHOST_API size_t mexhost_createdInCall(void);
MEXHOST_API size_t mexhost_strayInCall(void);

#ifdef __cplusplus
}
#endif

#endif
