// Every message the plug-ins give the host, with its mnemonic: the last
// part of its identifier isingmex:NAME:MNEMONIC, NAME the plug-in as the
// host calls it (vorlane, quessit, ...).  An error is raised by its text
// alone (gateway::fail finds the mnemonic here), so a check reads as the
// sentence it reports; a warning is raised by its entry, since a warning's
// text may carry figures of the call.
//
// The README's table of messages lists the same pairs, and the tests hold
// the two to each other and to the gateways' texts: a message added to a
// gateway belongs here, under a mnemonic of its own unless it reports the
// same condition as one already here (each plug-in's own usage text is its
// argumentCount).
//
// Host-free: plain text and no allocation.  A host may leave a call by a
// jump that runs no destructor, so an identifier is built in place, on the
// stack of the call that raises it.
#ifndef ISING_CORE_MESSAGES_H
#define ISING_CORE_MESSAGES_H

#include "sampler_stream.h"
#include "thread_policy.h"

#include <cstddef>

namespace ising {

struct ListedMessage {
    const char* mnemonic;
    const char* text;
};

// The first part of every identifier.
constexpr const char* messageComponent = "isingmex";

// The mnemonic of an error whose text is not listed below.  No plug-in
// should ever raise it; the tests fail when one does.
constexpr const char* unlistedMnemonic = "error";

// The usage texts, which the tests also call the plug-ins with.
constexpr const char* vorlaneArgumentUsage = "Usage: vorlane(W,b);";
constexpr const char* vorlaneResultUsage =
    "Usage: logZ = vorlane(W,b);\n   [logZ table] = vorlane(W,b);\n   [logZ DW Db] = vorlane(W,b);";
constexpr const char* isingexactArgumentUsage = "Usage: isingexact(W,b); or isingexact(W,b,'Slice',[k m]);";
constexpr const char* isingexactResultUsage =
    "Usage: logZ = isingexact(W,b);\n   [logZ DW Db] = isingexact(W,b);\n   part = isingexact(W,b,'Slice',[k m]);";

// isingexact's refusals before any work, each a format of figures of the
// call: a model whose scores the split cannot keep to its tolerance (its
// scale, then the largest scale kept in its proportions), and a call whose
// scratch is beyond the machine's memory (GiB needed, GiB the machine has).
constexpr ListedMessage isingexactOutOfRange = {
    "outOfRange",
    "W and b are too large to keep to rounding: their scale (the sum of abs(W(j,k)), j ~= k, and of abs(b(j))) "
    "is %.3g, and at this n isingexact keeps scales up to about %.3g"};
constexpr ListedMessage isingexactTooLarge = {
    "tooLarge", "the call needs %.3g GiB of scratch, more than the %.3g GiB of memory of this machine"};

// isingpseudo's usage texts.
constexpr const char* isingpseudoArgumentUsage =
    "Usage: [f GW gb] = isingpseudo(W,b,X); or isingpseudo(W,b,X,w); or [HW Hb] = isingpseudo(W,b,X,w,V,vb);";
constexpr const char* isingpseudoResultUsage =
    "Usage: [f GW gb] = isingpseudo(W,b,X,w);\n   [HW Hb] = isingpseudo(W,b,X,w,V,vb);";

// The errors, in the order the checks run.
constexpr ListedMessage errorMessages[] = {
    {"badSeed", badSeedMessage},
    {"badThreadLimit", badThreadLimitMessage},
    {"argumentCount", vorlaneArgumentUsage},
    {"resultCount", vorlaneResultUsage},
    {"argumentCount", isingexactArgumentUsage},
    {"resultCount", isingexactResultUsage},
    {"argumentCount", "Four input arguments expected"},
    {"argumentCount", "Five input arguments expected"},
    {"resultCount", "Two output argument expected"},
    {"wNotRealDouble", "Matrix W must be a real double array"},
    {"bNotRealDouble", "Vector b must be a real double array"},
    {"nsamplesNotReal", "nsamples must be a real number"},
    {"p1NotRealDouble", "Vector P1 must be a real double array"},
    {"nsweepsNotReal", "nsweeps must be a real number"},
    {"notSliceOption", "The third argument must be the option name 'Slice'"},
    {"badSlice", "Slice must be [k m]: whole numbers with 1 <= k <= m"},
    {"resultCount", "A slice has one result: part = isingexact(W,b,'Slice',[k m]);"},
    {"notSquare", "Matrix W is not square"},
    {"bNotMatchingW", "Vector b is not the same dimension of W"},
    {"tableTooLarge", "Too many spins for the table: n must be at most 30"},
    isingexactOutOfRange,
    isingexactTooLarge,
    {"outOfMemory", "Insufficient memory"},
    {"p1NotMatchingW", "Vector P1 is not the same dimension of W"},
    // isingsample, in the order of its checks (its W, b and P1 checks,
    // the spin buffer's and the interrupt are the shared rows).
    {"argumentCount", "Usage: S = isingsample(W,b,nsamples); or S = isingsample(W,b,nsamples,Name,Value,...);"},
    {"resultCount", "isingsample has one result: S = isingsample(W,b,nsamples,...);"},
    {"nsamplesNotWhole", "nsamples must be a whole number from 0 to 2^31 - 1, or [] with 'Start'"},
    {"unknownOption", "Unknown option: the options are 'Method', 'Sweeps', 'Start', 'P1', 'Seed' and 'Class'"},
    {"badMethod", "Method must be 'exact', 'gibbs' or 'auto'"},
    {"badSweeps", "Sweeps must be a whole number from 0 to 2^31 - 1"},
    {"startNotSpinMatrix", "Start must be a real double or int8 matrix"},
    {"badSeedOption", "Seed must be a whole number from 0 to 2^53"},
    {"badClass", "Class must be 'double' or 'int8'"},
    {"startNotMatchingW", "Start must have n columns, one state of W's n spins per row"},
    {"startNotMatchingNsamples", "Start must have nsamples rows (at most 2^31 - 1)"},
    {"startNotSpins", "Start must hold -1 and +1 only"},
    {"exactWithStart", "Method 'exact' draws independent states: it takes no 'Start'"},
    {"exactTooLarge", "Method 'exact' enumerates all 2^n states: n must be at most 24"},
    {"notFinite", "A NaN or infinite entry of W or b describes no distribution to draw states from"},
    {"tableOverflow", "The scores of this model overflow the double range: its table holds no probabilities to "
                      "draw from; 'Method', 'gibbs' draws its states"},
    // isingpseudo, in the order of its checks (its W and b checks, the
    // memory refusal, the scratch's and the interrupt are the shared rows).
    {"argumentCount", isingpseudoArgumentUsage},
    {"resultCount", isingpseudoResultUsage},
    {"statesNotSpinMatrix",
     "X must be an int8 or real double matrix of -1/+1 states, or a logical or uint8 matrix of 0/1 states"},
    {"statesNotMatchingW", "X must have n columns, one state of W's n spins per row"},
    {"badWeights", "w must be [] or M finite nonnegative weights, one per row of X, not all 0"},
    {"badDirection", "V must be a real double n x n matrix and vb a real double array of n elements"},
    {"statesNotInCoding", "X must hold -1 and +1 only (int8, double) or 0 and 1 only (logical, uint8)"},
    {"interrupted", "Interrupted"},
};

// The warnings.  A count that is no count at all is read as zero
// repetitions, as the samplers' counting rule says; the results are right
// for that reading but rarely what the caller meant.
constexpr ListedMessage nsamplesNotACount = {
    "nsamplesNotACount", "nsamples is NaN, infinite or beyond the 32-bit integer range: read as zero repetitions"};
constexpr ListedMessage nsweepsNotACount = {
    "nsweepsNotACount", "nsweeps is NaN, infinite or beyond the 32-bit integer range: read as zero repetitions"};

// An importance estimate that rests on too few samples to be of use (the
// figures: the effective sample size, then nsamples).
constexpr ListedMessage fewEffectiveSamples = {
    "fewEffectiveSamples",
    "the weights make %.3g effective samples of %d: the estimates are unreliable; use a proposal P1 closer to "
    "the model, or brimmow"};

// Arguments the samplers take as given although they describe no proposal
// or no Gibbs sampler of p(s); the results are those the documented rules
// give.
constexpr ListedMessage p1OutOfRange = {
    "p1OutOfRange",
    "P1 has an entry outside [0, 1] or NaN: a spin of P1 >= 1 is always drawn as +1 and one of P1 <= 0 or NaN as "
    "-1, so the estimates are those of the model with these spins held fixed (every result is NaN where P1 is "
    "NaN or infinite)"};
constexpr ListedMessage wNotSymmetric = {
    "wNotSymmetric",
    "W is not symmetric with a zero diagonal: the chains do not sample p(s); spin k takes its field from column k "
    "of W, its diagonal entry included"};

// An isingexact call predicted to take long (seconds, then GiB of scratch).
constexpr ListedMessage isingexactSlowCall = {
    "slowCall",
    "the call is predicted to take about %.3g s and %.3g GiB of scratch; 'Slice' parts it into calls of their own "
    "(help isingexact)"};

constexpr ListedMessage warningMessages[] = {nsamplesNotACount, nsweepsNotACount, fewEffectiveSamples,
                                             p1OutOfRange,      wNotSymmetric,    isingexactSlowCall};

// A plain format that shows a text as it is: a listed text is never read
// as a format of its own.
constexpr const char* verbatimFormat = "%s";

inline bool sameText(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The mnemonic listed for an error's text, or unlistedMnemonic.
inline const char* errorMnemonic(const char* text)
{
    for (const ListedMessage& m : errorMessages)
        if (sameText(m.text, text))
            return m.mnemonic;
    return unlistedMnemonic;
}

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
