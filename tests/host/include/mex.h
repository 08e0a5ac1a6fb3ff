/* The MEX interface as the plug-ins use it, for our stand-in host and for
 * the builds that have no host headers of their own (the 32-bit Windows
 * modules).  Written from what the plug-ins rely on: arrays of real
 * doubles with their row and column counts, result creation (doubles,
 * 8-bit integers, strings, a struct of fields), option names read as text, the error
 * calls that do not return, warnings, the called function's name and
 * console output; plus the class queries the gateways make before they
 * read an argument as doubles.
 *
 * The host side defines MEX_HOST_API to export these functions; a module
 * sees plain declarations and imports them by name. */
#ifndef ISING_STANDIN_MEX_H
#define ISING_STANDIN_MEX_H

#include <stddef.h>

#ifdef __cplusplus
#include <cstdbool>
extern "C" {
#else
#include <stdbool.h>
#endif

#ifndef MEX_HOST_API
#define MEX_HOST_API
#endif

typedef struct mxArray_tag mxArray;
typedef size_t mwSize;
typedef size_t mwIndex;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;
/* The numeric classes a module creates, with the host's numbers. */
typedef enum { mxDOUBLE_CLASS = 6, mxSINGLE_CLASS = 7, mxINT8_CLASS = 8 } mxClassID;

/* libmx: arrays. */
MEX_HOST_API size_t mxGetM(const mxArray* a);
MEX_HOST_API size_t mxGetN(const mxArray* a);
MEX_HOST_API double* mxGetPr(const mxArray* a);
MEX_HOST_API double mxGetScalar(const mxArray* a);
MEX_HOST_API mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag);
MEX_HOST_API mxArray* mxCreateDoubleScalar(double value);
MEX_HOST_API void mxDestroyArray(mxArray* a);
MEX_HOST_API bool mxIsDouble(const mxArray* a);
MEX_HOST_API bool mxIsComplex(const mxArray* a);
MEX_HOST_API bool mxIsSparse(const mxArray* a);
MEX_HOST_API bool mxIsNumeric(const mxArray* a);
MEX_HOST_API bool mxIsLogical(const mxArray* a);
MEX_HOST_API bool mxIsEmpty(const mxArray* a);
/* 8-bit integer arrays (states held compactly): their class, their data and
 * their creation. */
MEX_HOST_API bool mxIsInt8(const mxArray* a);
MEX_HOST_API bool mxIsUint8(const mxArray* a);
/* Every array of this host is a matrix: two dimensions. */
MEX_HOST_API mwSize mxGetNumberOfDimensions(const mxArray* a);
MEX_HOST_API void* mxGetData(const mxArray* a);
MEX_HOST_API mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID classid, mxComplexity flag);
/* Character rows (option names) and a 1 x 1 struct of named fields (a
 * result that gathers several arrays). */
MEX_HOST_API bool mxIsChar(const mxArray* a);
MEX_HOST_API int mxGetString(const mxArray* a, char* buffer, mwSize length);
MEX_HOST_API mxArray* mxCreateString(const char* text);
MEX_HOST_API mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char** names);
MEX_HOST_API void mxSetField(mxArray* s, mwIndex index, const char* name, mxArray* value);

/* libmex: errors, warnings and console output.  An identifier is
 * "component:mnemonic" (more parts allowed); the texts are printf formats. */
MEX_HOST_API void mexErrMsgTxt(const char* text);
MEX_HOST_API void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...);
MEX_HOST_API void mexWarnMsgIdAndTxt(const char* identifier, const char* format, ...);
MEX_HOST_API int mexPrintf(const char* format, ...);
/* The name the running call's function was called by. */
MEX_HOST_API const char* mexFunctionName(void);

#ifdef __cplusplus
}
#endif

#endif
