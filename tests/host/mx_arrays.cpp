// libmx of the stand-in host: arrays of a few classes, the queries the
// plug-ins make, result creation, and the bookkeeping of one call.  Every
// handle a module passes in is checked against the arrays this host made,
// so a module that reads a slot it never filled stops here loudly.
#define MEX_HOST_API MEXHOST_EXPORT
// Has to come before mex_host.h, which defines MEXHOST_API as empty when nothing has set it; the
// functions declared there would then lose their export marking.
#define MEXHOST_API MEXHOST_EXPORT
#include "mex_host.h"
#include "mex.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

// `held` and rows x columns are separate on purpose: an ordinary array holds their product, a
// sparse one its capacity, and a claiming one a single element whatever shape it reports. Code
// that walks the data must therefore not rely on the shape alone.
struct mxArray_tag {
    int cls;
    size_t rows;
    size_t columns;
    bool complex;
    bool sparse;
    size_t held;  // elements the data really holds
    // Both blocks come from calloc and belong to the array; destroy() frees them. `real` is null
    // for cells and structs, `imag` for everything not complex.
    void* real;
    void* imag;
    std::vector<std::string> fieldNames;  // a struct's, with one value each
    std::vector<mxArray*> fieldValues;
};

namespace {

// Holds the address of each array between makeArray() and destroy(): arguments, results and values
// inside structs alike. It is a local static, so it is built on first use.
std::set<const mxArray*>& liveArrays()
{
    static std::set<const mxArray*> arrays;
    return arrays;
}

// `created` lists the arrays the running call still has to account for. An array leaves it when
// the module destroys it or puts it in a struct; finishCall() settles the rest. The two counts are
// written at the end of a call and stay readable until the next one begins.
struct CallRecord {
    bool active = false;
    void (*endCall)(const char*) = nullptr;
    std::vector<mxArray*> created;
    size_t createdCount = 0;
    size_t strayCount = 0;
};

CallRecord& call()
{
    static CallRecord record;
    return record;
}

// Negative means creation is never refused. Only createResult() looks at it, so building arguments
// neither uses it up nor fails because of it.
int creationsBeforeFailure = -1;

[[noreturn]] void hostFault(const char* what)
{
    std::fprintf(stderr, "stand-in host: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

// Looks the address up without reading through it, so a null, garbage or already destroyed handle
// can be tested too. Null is never in the set and stops the process like any other unknown handle.
const mxArray* checked(const mxArray* a)
{
    if (liveArrays().count(a) == 0)
        hostFault("a module passed a handle that is not a live array");
    return a;
}

// Zero for cells and structs, which tells storage() and makeArray() that a null data pointer is
// expected there and not a failed allocation.
size_t elementBytes(int cls)
{
    switch (cls) {
    case MEXHOST_DOUBLE: return sizeof(double);
    case MEXHOST_SINGLE: return sizeof(float);
    case MEXHOST_INT32: return sizeof(std::int32_t);
    case MEXHOST_UINT8: return sizeof(std::uint8_t);
    case MEXHOST_INT8: return sizeof(std::int8_t);
    case MEXHOST_LOGICAL: return sizeof(bool);
    case MEXHOST_CHAR: return sizeof(std::uint16_t);
    default: return 0;
    }
}

// Saturates instead of wrapping: with a 64-bit size_t, 2^32 x 2^32 would wrap to 0 and pass for an
// empty array. Callers that allocate take SIZE_MAX as "too large". A zero in either dimension
// gives 0.
size_t product(size_t rows, size_t columns)
{
    if (columns != 0 && rows > SIZE_MAX / columns)
        return SIZE_MAX;
    return rows * columns;
}

// Zero-filled storage for `count` elements; never a null pointer for an
// empty array, so a module's pointer is always one the host can tell apart.
void* storage(size_t count, size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    return std::calloc(count > 0 ? count : 1, bytes);
}

// Returns null when storage is short, with nothing left allocated or registered; each caller
// decides how that failure is reported. The array enters the live set only once it is complete.
mxArray* makeArray(int cls, size_t rows, size_t columns, bool complex, bool sparse, size_t held)
{
    mxArray* a = new mxArray{cls, rows, columns, complex, sparse, held, nullptr, nullptr, {}, {}};
    const size_t bytes = elementBytes(cls);
    a->real = storage(held, bytes);
    a->imag = complex ? storage(held, bytes) : nullptr;
    if (bytes != 0 && (a->real == nullptr || (complex && a->imag == nullptr))) {
        std::free(a->real);
        std::free(a->imag);
        delete a;
        return nullptr;
    }
    liveArrays().insert(a);
    return a;
}

// Takes a struct's values with it; fields never set are null and skipped. It leaves the call's
// `created` list alone, so an array still listed there must be taken off first, or finishCall()
// would destroy it a second time.
void destroy(mxArray* a)
{
    for (mxArray* value : a->fieldValues)
        if (value != nullptr)
            destroy(value);
    liveArrays().erase(a);
    std::free(a->real);
    std::free(a->imag);
    delete a;
}

// A result array: counted against the call, and the call ends (as a host
// out of memory ends it) when the test asked for that or storage is short.
mxArray* createResult(size_t rows, size_t columns, bool complex, int cls = MEXHOST_DOUBLE)
{
    CallRecord& record = call();
    bool refuse = false;
    // With a count of 2 the first two creations bring it to 0 and the third is refused. Going back
    // to -1 makes the refusal happen once, so later creations succeed again.
    if (creationsBeforeFailure == 0) {
        refuse = true;
        creationsBeforeFailure = -1;
    } else if (creationsBeforeFailure > 0) {
        --creationsBeforeFailure;
    }
    const size_t count = product(rows, columns);
    mxArray* a = refuse || count == SIZE_MAX
                     ? nullptr
                     : makeArray(cls, rows, columns, complex, false, count);
    if (a == nullptr) {
        // endCall is expected to leave by exception or long jump and not come back. No local here
        // owns anything, so a jump past this frame leaks nothing. Without an active call there is
        // nowhere to jump to, and the process stops. Callers can thus use the result without a
        // null check.
        if (record.active && record.endCall != nullptr)
            record.endCall("Out of memory while creating an array");
        hostFault("array creation failed outside a call");
    }
    // Outside a call nothing is recorded, and the array stays until someone destroys it
    // explicitly.
    if (record.active)
        record.created.push_back(a);
    return a;
}

// Gives 0 for empty arrays, cells and structs. `held` is tested as well as the shape because a
// sparse array may have a shape but no room for an element.
double firstElement(const mxArray* a)
{
    if (a->held == 0 || a->real == nullptr || product(a->rows, a->columns) == 0)
        return 0.0;
    switch (a->cls) {
    case MEXHOST_DOUBLE: return static_cast<const double*>(a->real)[0];
    case MEXHOST_SINGLE: return static_cast<double>(static_cast<const float*>(a->real)[0]);
    case MEXHOST_INT32: return static_cast<double>(static_cast<const std::int32_t*>(a->real)[0]);
    case MEXHOST_UINT8: return static_cast<double>(static_cast<const std::uint8_t*>(a->real)[0]);
    case MEXHOST_INT8: return static_cast<double>(static_cast<const std::int8_t*>(a->real)[0]);
    case MEXHOST_LOGICAL: return static_cast<const bool*>(a->real)[0] ? 1.0 : 0.0;
    case MEXHOST_CHAR: return static_cast<double>(static_cast<const std::uint16_t*>(a->real)[0]);
    default: return 0.0;
    }
}

}  // namespace

// ---- the MEX interface ----

extern "C" size_t mxGetM(const mxArray* a) { return checked(a)->rows; }
extern "C" size_t mxGetN(const mxArray* a) { return checked(a)->columns; }

// The real data whatever the class, as the interface gives it: a module
// that reads a single or integer argument as doubles reads past its data.
extern "C" double* mxGetPr(const mxArray* a) { return static_cast<double*>(checked(a)->real); }

extern "C" double mxGetScalar(const mxArray* a) { return firstElement(checked(a)); }

extern "C" mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag)
{
    return createResult(m, n, flag == mxCOMPLEX);
}

// A module's own array, destroyed before the call ends: no longer the
// call's to hand over or to count as stray.
extern "C" void mxDestroyArray(mxArray* a)
{
    if (a == nullptr)
        return;
    // Taken off the list before it is destroyed, so that finishCall() does not meet a dangling
    // pointer. An array not on the list, such as one made outside the call, is simply destroyed.
    std::vector<mxArray*>& created = call().created;
    for (std::size_t i = 0; i < created.size(); ++i)
        if (created[i] == a) {
            created.erase(created.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    destroy(const_cast<mxArray*>(checked(a)));
}

extern "C" mxArray* mxCreateDoubleScalar(double value)
{
    mxArray* a = createResult(1, 1, false);
    static_cast<double*>(a->real)[0] = value;
    return a;
}

extern "C" bool mxIsDouble(const mxArray* a) { return checked(a)->cls == MEXHOST_DOUBLE; }
extern "C" bool mxIsComplex(const mxArray* a) { return checked(a)->complex; }
extern "C" bool mxIsSparse(const mxArray* a) { return checked(a)->sparse; }

// Logicals and chars hold numbers but do not count as numeric, nor do cells and structs.
extern "C" bool mxIsNumeric(const mxArray* a)
{
    const int cls = checked(a)->cls;
    return cls == MEXHOST_DOUBLE || cls == MEXHOST_SINGLE || cls == MEXHOST_INT32 || cls == MEXHOST_UINT8 ||
           cls == MEXHOST_INT8;
}

extern "C" bool mxIsInt8(const mxArray* a) { return checked(a)->cls == MEXHOST_INT8; }
extern "C" bool mxIsUint8(const mxArray* a) { return checked(a)->cls == MEXHOST_UINT8; }
extern "C" mwSize mxGetNumberOfDimensions(const mxArray* a)
{
    // Each array here has rows and columns only, so the answer is fixed; the handle is still
    // checked.
    checked(a);
    return 2;
}

extern "C" void* mxGetData(const mxArray* a) { return checked(a)->real; }

// The numeric classes the plug-ins create: doubles, singles and 8-bit
// integers.
extern "C" mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID classid, mxComplexity flag)
{
    if (classid != mxDOUBLE_CLASS && classid != mxINT8_CLASS && classid != mxSINGLE_CLASS)
        hostFault("a module asked for a numeric class this host does not make");
    // The interface's class ids and the host's own class numbers are separate enumerations, so the
    // one is translated to the other by name.
    const int cls = classid == mxINT8_CLASS ? MEXHOST_INT8 : classid == mxSINGLE_CLASS ? MEXHOST_SINGLE : MEXHOST_DOUBLE;
    return createResult(m, n, flag == mxCOMPLEX, cls);
}

extern "C" bool mxIsLogical(const mxArray* a) { return checked(a)->cls == MEXHOST_LOGICAL; }
extern "C" bool mxIsEmpty(const mxArray* a) { return product(checked(a)->rows, checked(a)->columns) == 0; }

extern "C" bool mxIsChar(const mxArray* a) { return checked(a)->cls == MEXHOST_CHAR; }

// As the documented call: 0 when the whole text and its terminating null
// fit in `length` bytes, 1 (with what fits) otherwise or for a non-char.
extern "C" int mxGetString(const mxArray* a, char* buffer, mwSize length)
{
    checked(a);
    if (length == 0)
        return 1;
    if (a->cls != MEXHOST_CHAR) {
        buffer[0] = '\0';
        return 1;
    }
    const size_t count = product(a->rows, a->columns);
    const std::uint16_t* text = static_cast<const std::uint16_t*>(a->real);
    size_t i = 0;
    // `i + 1 < length` keeps a byte for the terminator. For "abcd" and a length of 4, three
    // characters are copied, the null goes to index 3 and the result is 1; a length of 5 takes all
    // four and gives 0.
    for (; i < count && i + 1 < length; ++i)
        buffer[i] = static_cast<char>(text[i]);
    buffer[i] = '\0';
    return i < count ? 1 : 0;
}

extern "C" mxArray* mxCreateString(const char* text)
{
    const size_t length = std::strlen(text);
    mxArray* a = createResult(1, length, false, MEXHOST_CHAR);
    // Going through unsigned char keeps bytes above 127 from being sign-extended: 0xE9 is stored
    // as 0x00E9, which mxGetString() narrows back to the same byte. No terminator is stored; the
    // column count is the length.
    for (size_t i = 0; i < length; ++i)
        static_cast<std::uint16_t*>(a->real)[i] = static_cast<unsigned char>(text[i]);
    return a;
}

extern "C" mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char** names)
{
    if (m != 1 || n != 1)
        hostFault("the stand-in host makes 1 x 1 structs only");
    mxArray* a = createResult(1, 1, false, MEXHOST_STRUCT);
    for (int i = 0; i < nfields; ++i) {
        // The name is copied, so the module's own strings need not outlive this call. Both vectors
        // grow together: index i is one field in each.
        a->fieldNames.push_back(names[i]);
        a->fieldValues.push_back(nullptr);
    }
    return a;
}

// The struct owns the value from here on: it is no longer a stray array of
// the call, and it goes when the struct goes.
extern "C" void mxSetField(mxArray* s, mwIndex index, const char* name, mxArray* value)
{
    checked(s);
    checked(value);
    if (s->cls != MEXHOST_STRUCT || index != 0)
        hostFault("mxSetField on something that is not a 1 x 1 struct");
    for (size_t i = 0; i < s->fieldNames.size(); ++i)
        if (s->fieldNames[i] == name) {
            // A value set earlier was owned by the struct alone, so replacing it is the moment to
            // destroy it.
            if (s->fieldValues[i] != nullptr)
                destroy(s->fieldValues[i]);
            s->fieldValues[i] = value;
            std::vector<mxArray*>& created = call().created;
            // Left on the list, the value would be destroyed at the end of the call while the
            // struct still pointed to it.
            for (size_t k = 0; k < created.size(); ++k)
                if (created[k] == value) {
                    created.erase(created.begin() + static_cast<std::ptrdiff_t>(k));
                    break;
                }
            return;
        }
    hostFault("mxSetField of a field the struct does not have");
}

// ---- the test side ----

extern "C" mxArray* mexhost_field(const mxArray* s, const char* name)
{
    checked(s);
    for (size_t i = 0; i < s->fieldNames.size(); ++i)
        if (s->fieldNames[i] == name)
            return s->fieldValues[i];
    return nullptr;
}

// Made directly by makeArray(), not createResult(): arguments are not entered in the call's
// record, and the test has to destroy them itself. Asking for a complex logical, char, cell or
// struct quietly gives a real one.
extern "C" mxArray* mexhost_createArray(int cls, size_t rows, size_t columns, int complex)
{
    if (cls < 0 || cls >= MEXHOST_CLASS_COUNT)
        hostFault("unknown class");
    const bool numeric = cls != MEXHOST_CELL && cls != MEXHOST_STRUCT && cls != MEXHOST_LOGICAL && cls != MEXHOST_CHAR;
    const size_t count = product(rows, columns);
    if (count == SIZE_MAX)
        hostFault("array too large");
    mxArray* a = makeArray(cls, rows, columns, complex != 0 && numeric, false, count);
    if (a == nullptr)
        hostFault("out of memory for an argument");
    return a;
}

extern "C" mxArray* mexhost_createSparse(size_t rows, size_t columns, size_t capacity)
{
    // Storage follows `capacity` and not the shape. With a capacity of 0 the data pointer is still
    // not null, as storage() allocates at least one element.
    mxArray* a = makeArray(MEXHOST_DOUBLE, rows, columns, false, true, capacity);
    if (a == nullptr)
        hostFault("out of memory for an argument");
    return a;
}

extern "C" mxArray* mexhost_createClaimingShape(size_t rows, size_t columns)
{
    // Only element 0 exists, though mxGetM() and mxGetN() report the full claim. It suits calls
    // that stop before reading the data.
    mxArray* a = makeArray(MEXHOST_DOUBLE, rows, columns, false, false, 1);
    if (a == nullptr)
        hostFault("out of memory for an argument");
    return a;
}

extern "C" void* mexhost_realData(mxArray* a) { return checked(a)->real; }
extern "C" void* mexhost_imagData(mxArray* a) { return checked(a)->imag; }
extern "C" int mexhost_classOf(const mxArray* a) { return checked(a)->cls; }
extern "C" int mexhost_isComplex(const mxArray* a) { return checked(a)->complex ? 1 : 0; }

extern "C" void mexhost_destroyArray(mxArray* a)
{
    if (a != nullptr)
        destroy(const_cast<mxArray*>(checked(a)));
}

// Unlike the other queries, this one takes any pointer, dead or null, and answers 0 instead of
// stopping the process.
extern "C" int mexhost_isLive(const mxArray* a) { return liveArrays().count(a) != 0 ? 1 : 0; }
extern "C" size_t mexhost_liveArrays(void) { return liveArrays().size(); }
extern "C" void mexhost_failCreationAfter(int successes) { creationsBeforeFailure = successes; }

// Leaves creationsBeforeFailure as it is, so a failure the test arranged beforehand applies to the
// call now starting.
extern "C" void mexhost_beginCall(void (*endCall)(const char*))
{
    CallRecord& record = call();
    record.active = true;
    record.endCall = endCall;
    record.created.clear();
    record.createdCount = 0;
    record.strayCount = 0;
}

extern "C" void mexhost_finishCall(int ended, mxArray* const* slots, size_t slotCount)
{
    CallRecord& record = call();
    record.active = false;
    // Counts what is still on the list: arrays the module destroyed or placed in a struct have
    // already left it.
    record.createdCount = record.created.size();
    for (mxArray* a : record.created) {
        bool handedOver = false;
        // After an error `ended` keeps this loop from running, so nothing counts as handed over
        // and everything is destroyed, with the stray count left at 0. After a normal return,
        // three arrays created and two found in the slots leave one stray, and the two now belong
        // to the caller.
        for (size_t i = 0; i < slotCount && !ended; ++i)
            handedOver = handedOver || slots[i] == a;
        if (!handedOver) {
            if (!ended)
                ++record.strayCount;
            destroy(a);
        }
    }
    record.created.clear();
    // An arranged failure the call never reached must not strike a later one.
    creationsBeforeFailure = -1;
}

extern "C" size_t mexhost_createdInCall(void) { return call().createdCount; }
extern "C" size_t mexhost_strayInCall(void) { return call().strayCount; }
