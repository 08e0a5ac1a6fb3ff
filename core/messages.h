// Every message the plug-ins give the host, in one table: the entry a check
// names, the mnemonic (the last part of its identifier isingmex:NAME:MNEMONIC,
// NAME the plug-in as the host calls it: vorlane, quessit, ...) and the
// text.  A check site names its entry (fail(errors::notSquare)) and never
// writes a text; the identifier comes from the entry.  Several entries may
// share a mnemonic when they report the same condition (each plug-in's own
// usage text is its argumentCount).
//
// The README's tables under "## Messages" list the same mnemonics and texts
// in the same order, and the tests hold the two to each other and to the
// calls.  A new message is a row here, its check site, a row of the README's
// table and a call in tests/octave/messages_test.m.
//
// Host-free: plain text and no allocation.  A host may leave a call by a
// jump that runs no destructor, so an identifier is built in place, on the
// stack of the call that raises it.
#ifndef ISING_CORE_MESSAGES_H
#define ISING_CORE_MESSAGES_H

#include <cstddef>

namespace ising {

struct ListedMessage {
    const char* mnemonic;  // the identifier's last part
    const char* text;
    const char* entry;     // its name in the table, as the check sites write it
};

// The errors, in the order the checks run: ROW(entry, mnemonic, text).  The
// texts of outOfRange and tooLarge are printf formats for figures of the call
// (failWithFigures): isingexact's refusals before any work, of a model whose
// scores the split cannot keep to its tolerance (its scale, then the largest
// scale kept in its proportions) and of a call whose scratch is beyond the
// machine's memory (GiB needed, GiB the machine has).
#define ISING_ERROR_TABLE(ROW)                                                                                   \
    ROW(badSeed, badSeed, "ISINGMEX_SEED must be a decimal unsigned 64-bit integer (the samplers' seed)")         \
    ROW(badThreadLimit, badThreadLimit, "ISINGMEX_THREADS must be a positive integer (it caps the threads of a call)") \
    ROW(vorlaneUsage, argumentCount, "Usage: vorlane(W,b);")                                                      \
    ROW(vorlaneResultUsage, resultCount,                                                                          \
        "Usage: logZ = vorlane(W,b);\n   [logZ table] = vorlane(W,b);\n   [logZ DW Db] = vorlane(W,b);")           \
    ROW(isingexactUsage, argumentCount, "Usage: isingexact(W,b); or isingexact(W,b,'Slice',[k m]);")              \
    ROW(isingexactResultUsage, resultCount,                                                                       \
        "Usage: logZ = isingexact(W,b);\n   [logZ DW Db] = isingexact(W,b);\n   part = isingexact(W,b,'Slice',[k m]);") \
    ROW(quessitUsage, argumentCount, "Four input arguments expected")                                             \
    ROW(brimmowUsage, argumentCount, "Five input arguments expected")                                             \
    ROW(samplerResultUsage, resultCount, "Two output argument expected")                                          \
    ROW(wNotRealDouble, wNotRealDouble, "Matrix W must be a real double array")                                   \
    ROW(bNotRealDouble, bNotRealDouble, "Vector b must be a real double array")                                   \
    ROW(nsamplesNotReal, nsamplesNotReal, "nsamples must be a real number")                                       \
    ROW(p1NotRealDouble, p1NotRealDouble, "Vector P1 must be a real double array")                                \
    ROW(nsweepsNotReal, nsweepsNotReal, "nsweeps must be a real number")                                          \
    ROW(notSliceOption, notSliceOption, "The third argument must be the option name 'Slice'")                     \
    ROW(badSlice, badSlice, "Slice must be [k m]: whole numbers with 1 <= k <= m")                                \
    ROW(sliceResultUsage, resultCount, "A slice has one result: part = isingexact(W,b,'Slice',[k m]);")           \
    ROW(notSquare, notSquare, "Matrix W is not square")                                                           \
    ROW(bNotMatchingW, bNotMatchingW, "Vector b is not the same dimension of W")                                  \
    ROW(tableTooLarge, tableTooLarge, "Too many spins for the table: n must be at most 30")                       \
    ROW(outOfRange, outOfRange,                                                                                   \
        "W and b are too large to keep to rounding: their scale (the sum of abs(W(j,k)), j ~= k, and of "         \
        "abs(b(j))) is %.3g, and at this n isingexact keeps scales up to about %.3g")                             \
    ROW(tooLarge, tooLarge, "the call needs %.3g GiB of scratch, more than the %.3g GiB of memory of this machine") \
    ROW(outOfMemory, outOfMemory, "Insufficient memory")                                                          \
    ROW(p1NotMatchingW, p1NotMatchingW, "Vector P1 is not the same dimension of W")                               \
    /* isingsample, in the order of its checks (its W, b and P1 checks, the */                                    \
    /* memory's and the interrupt are the shared rows). */                                                        \
    ROW(isingsampleUsage, argumentCount,                                                                          \
        "Usage: S = isingsample(W,b,nsamples); or S = isingsample(W,b,nsamples,Name,Value,...);")                 \
    ROW(isingsampleResultUsage, resultCount, "isingsample has one result: S = isingsample(W,b,nsamples,...);")    \
    ROW(nsamplesNotWhole, nsamplesNotWhole, "nsamples must be a whole number from 0 to 2^31 - 1, or [] with 'Start'") \
    ROW(unknownOption, unknownOption,                                                                             \
        "Unknown option: the options are 'Method', 'Sweeps', 'Start', 'P1', 'Seed' and 'Class'")                  \
    ROW(badMethod, badMethod, "Method must be 'exact', 'gibbs' or 'auto'")                                        \
    ROW(badSweeps, badSweeps, "Sweeps must be a whole number from 0 to 2^31 - 1")                                 \
    ROW(startNotSpinMatrix, startNotSpinMatrix, "Start must be a real double or int8 matrix")                     \
    ROW(badSeedOption, badSeedOption, "Seed must be a whole number from 0 to 2^53")                               \
    ROW(badClass, badClass, "Class must be 'double' or 'int8'")                                                   \
    ROW(startNotMatchingW, startNotMatchingW, "Start must have n columns, one state of W's n spins per row")      \
    ROW(startNotMatchingNsamples, startNotMatchingNsamples, "Start must have nsamples rows (at most 2^31 - 1)")   \
    ROW(startNotSpins, startNotSpins, "Start must hold -1 and +1 only")                                           \
    ROW(p1NotProbabilities, p1NotProbabilities, "P1 must hold probabilities from 0 to 1")                         \
    ROW(exactWithStart, exactWithStart, "Method 'exact' draws independent states: it takes no 'Start'")           \
    ROW(exactTooLarge, exactTooLarge, "Method 'exact' enumerates all 2^n states: n must be at most 24")           \
    ROW(notFinite, notFinite, "A NaN or infinite entry of W or b describes no distribution to draw states from")  \
    ROW(tableOverflow, tableOverflow,                                                                             \
        "The scores of this model are too large for exact draws: summed in doubles they round by more than "   \
        "1e-6 or overflow, so its table holds no true probabilities; 'Method', 'gibbs' draws its states")        \
    /* isinginfo_exact, in the order of its checks (its W and b checks, the */                                \
    /* memory's and the interrupt are the shared rows). */                                                        \
    ROW(isinginfoUsage, argumentCount,                                                                            \
        "Usage: info = isinginfo_exact(W,b); or info = isinginfo_exact(W,b,temperatures,triplets,fisher);")       \
    ROW(isinginfoResultUsage, resultCount, "isinginfo_exact has one result: info = isinginfo_exact(W,b,...);")    \
    ROW(badTemperatures, badTemperatures, "Temperatures must be a real double array of positive finite numbers") \
    ROW(badFlag, badFlag, "triplets and fisher must each be true or false")                                       \
    ROW(tooManySpins, tooManySpins,                                                                               \
        "isinginfo_exact takes n up to 40, and up to 36 with triplets or fisher (which visit all 2^n states)")   \
    /* isingpseudo, in the order of its checks (its W and b checks, the */                                     \
    /* memory refusal, the scratch's and the interrupt are the shared rows). */                                  \
    ROW(isingpseudoUsage, argumentCount,                                                                          \
        "Usage: [f GW gb D] = isingpseudo(W,b,X); or isingpseudo(W,b,X,w); or [HW Hb] = isingpseudo(W,b,X,w,V,vb);") \
    ROW(isingpseudoResultUsage, resultCount,                                                                      \
        "Usage: [f GW gb D] = isingpseudo(W,b,X,w);\n   [HW Hb] = isingpseudo(W,b,X,w,V,vb);")                     \
    ROW(statesNotSpinMatrix, statesNotSpinMatrix,                                                                 \
        "X must be an int8 or real double matrix of -1/+1 states, or a logical or uint8 matrix of 0/1 states")    \
    ROW(statesNotMatchingW, statesNotMatchingW, "X must have n columns, one state of W's n spins per row")        \
    ROW(badWeights, badWeights, "w must be [] or M finite nonnegative weights, one per row of X, not all 0")      \
    ROW(badDirection, badDirection,                                                                               \
        "V must be a real double n x n matrix and vb a real double array of n elements")                          \
    ROW(statesNotInCoding, statesNotInCoding,                                                                     \
        "X must hold -1 and +1 only (int8, double) or 0 and 1 only (logical, uint8)")                             \
    ROW(interrupted, interrupted, "Interrupted")

// The warnings, ROW(entry, mnemonic, text).  A count that is no count at all
// is read as zero repetitions, as the samplers' counting rule says; the
// results are right for that reading but rarely what the caller meant.  An
// importance estimate may rest on too few samples to be of use (the
// figures: the effective sample size, then nsamples).  The samplers take P1
// and W as given although they then describe no proposal or no Gibbs
// sampler of p(s); the results are those the documented rules give.  An
// isingexact call may be predicted to take long (seconds, then GiB of
// scratch).
#define ISING_WARNING_TABLE(ROW)                                                                                 \
    ROW(nsamplesNotACount, nsamplesNotACount,                                                                     \
        "nsamples is NaN, infinite or beyond the 32-bit integer range: read as zero repetitions")                 \
    ROW(nsweepsNotACount, nsweepsNotACount,                                                                       \
        "nsweeps is NaN, infinite or beyond the 32-bit integer range: read as zero repetitions")                  \
    ROW(fewEffectiveSamples, fewEffectiveSamples,                                                                 \
        "the weights make %.3g effective samples of %d: the estimates are unreliable; use a proposal P1 closer "  \
        "to the model, or brimmow")                                                                               \
    ROW(p1OutOfRange, p1OutOfRange,                                                                               \
        "P1 has an entry outside [0, 1] or NaN: a spin of P1 >= 1 is always drawn as +1 and one of P1 <= 0 or "   \
        "NaN as -1, so the estimates are those of the model with these spins held fixed (every result is NaN "    \
        "where P1 is NaN or infinite)")                                                                           \
    ROW(wNotSymmetric, wNotSymmetric,                                                                             \
        "W is not symmetric with a zero diagonal: the chains do not sample p(s); spin k takes its field from "    \
        "column k of W, its diagonal entry included")                                                             \
    ROW(slowCall, slowCall,                                                                                       \
        "the call is predicted to take about %.3g s and %.3g GiB of scratch; 'Slice' parts it into calls of "     \
        "their own (help isingexact)")

#define ISING_MESSAGE_ENTRY(entry, mnemonic, text) constexpr ListedMessage entry = {#mnemonic, text, #entry};

// Each entry by its name: errors::notSquare, warnings::slowCall.
namespace errors {
ISING_ERROR_TABLE(ISING_MESSAGE_ENTRY)
}  // namespace errors
namespace warnings {
ISING_WARNING_TABLE(ISING_MESSAGE_ENTRY)
}  // namespace warnings

// The tables in their order, for the tests and the README's check.
constexpr ListedMessage errorMessages[] = {
#define ISING_ERROR_ROW(entry, mnemonic, text) errors::entry,
    ISING_ERROR_TABLE(ISING_ERROR_ROW)
#undef ISING_ERROR_ROW
};
constexpr ListedMessage warningMessages[] = {
#define ISING_WARNING_ROW(entry, mnemonic, text) warnings::entry,
    ISING_WARNING_TABLE(ISING_WARNING_ROW)
#undef ISING_WARNING_ROW
};

#undef ISING_MESSAGE_ENTRY

// The first part of every identifier.
constexpr const char* messageComponent = "isingmex";

// A plain format that shows a text as it is: a listed text is never read
// as a format of its own.
constexpr const char* verbatimFormat = "%s";

// An identifier isingmex:NAME:MNEMONIC, held in place.  A part that does not
// fit is cut short: host function names are at most 63 characters, so only
// a broken host name could be.
class MessageIdentifier {
public:
    MessageIdentifier(const char* name, const char* mnemonic)
    {
        append(messageComponent);
        append(":");
        append(name != nullptr ? name : "");
        append(":");
        append(mnemonic);
    }
    const char* text() const { return text_; }

private:
    static constexpr std::size_t capacity = 160;
    void append(const char* part)
    {
        while (*part != '\0' && length_ + 1 < capacity)
            text_[length_++] = *part++;
        text_[length_] = '\0';
    }
    char text_[capacity] = {};
    std::size_t length_ = 0;
};

}  // namespace ising

#endif
