// What the host tests share: a plug-in module opened by file name, owned
// argument arrays, and one call with guard slots past the result slots.
#ifndef ISING_TESTS_HOST_HOST_SUPPORT_H
#define ISING_TESTS_HOST_HOST_SUPPORT_H

#include "mex_host.h"

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace mexhost {

// One module file, opened when constructed and closed when destroyed, as a
// host loads and clears it.
class Plugin {
public:
    explicit Plugin(const std::string& name);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    MexFunction entry() const { return entry_; }
    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }

private:
    std::string name_;
    std::string path_;
    void* handle_ = nullptr;
    MexFunction entry_ = nullptr;
};

struct ArrayDeleter {
    void operator()(mxArray* a) const { mexhost_destroyArray(a); }
};
using Array = std::unique_ptr<mxArray, ArrayDeleter>;

Array doubles(std::size_t rows, std::size_t columns, std::initializer_list<double> values = {});
Array doubles(std::size_t rows, std::size_t columns, const std::vector<double>& values);
Array scalar(double value);
Array ofClass(int cls, std::size_t rows, std::size_t columns);
Array complexDoubles(std::size_t rows, std::size_t columns);
Array sparseDoubles(std::size_t rows, std::size_t columns);
Array claimingShape(std::size_t rows, std::size_t columns);

// Sets (or, with null, removes) an environment variable of this process,
// which the modules read.
void setVariable(const char* name, const char* value);

// The ways this host can end a call: by exception and by longjmp, or on
// Windows by longjmp alone.
std::vector<int> availableEndModes();

// The arguments of one call, owned for its length.
struct Arguments {
    std::vector<Array> owned;
    std::vector<const mxArray*> handles() const;
};

using MakeArray = std::function<Array()>;

template <typename... Made>
Arguments args(const Made&... made)
{
    Arguments a;
    (a.owned.push_back(made()), ...);
    return a;
}

// Makers for argument tables: zeros of a shape, of a class, or one value.
MakeArray square(std::size_t n);
MakeArray column(std::size_t n);
MakeArray shaped(std::size_t rows, std::size_t columns);
MakeArray ofKind(int cls, std::size_t rows, std::size_t columns);
MakeArray value(double v);
MakeArray complexOf(std::size_t rows, std::size_t columns);
MakeArray sparseOf(std::size_t rows, std::size_t columns);
// A character row holding `s` (an option name or value).
MakeArray text(const char* s);

struct Warning {
    std::string id;
    std::string text;
};

// What one call left behind.  The results are those of the filled slots,
// owned here; on an error the slots must all still be empty.
struct Outcome {
    bool ended = false;
    std::string message;
    std::string id;                 // the error's identifier
    std::vector<Warning> warnings;  // in the order given
    std::vector<Array> results;   // slot i, or null
    std::size_t filledSlots = 0;  // non-null slots among max(nlhs, 1)
    bool guardsIntact = true;     // nothing written past max(nlhs, 1)
    std::size_t created = 0;      // arrays the call created
    std::size_t stray = 0;        // created but not handed over
    std::string console;          // printed during the call

    const double* data(std::size_t slot) const;
    std::size_t rows(std::size_t slot) const;
    std::size_t columns(std::size_t slot) const;
};

Outcome call(const Plugin& plugin, int nlhs, const std::vector<const mxArray*>& args);

// A call that must fail one check: its arguments, the result count and
// the exact message.
struct FailedCall {
    const char* name;
    int nlhs;
    std::vector<MakeArray> arguments;
    const char* message;
};

Arguments make(const std::vector<MakeArray>& makers);

// The identifier core/messages.h lists for an error of `plugin` with
// `message`, or for its warning `mnemonic`.
std::string listedErrorId(const Plugin& plugin, const std::string& message);
std::string listedWarningId(const Plugin& plugin, const char* mnemonic);

// Makes the call and checks, with gtest, that it ended with exactly the
// message under its listed identifier (a message missing from the list
// fails here), warned of nothing, filled no slot, created no array, wrote
// no guard slot and left the host's arrays as they were.
Outcome expectCleanFailure(const Plugin& plugin, const FailedCall& c);

// The same call where no large allocation can succeed: on a 64-bit POSIX
// system in a child process whose address space is capped a little above
// what it already uses; on 32-bit Windows as it is, where a request of more
// than 4 GiB cannot even be expressed.  Only `ended`, `message`, `id`,
// `filledSlots` and `guardsIntact` are filled; from the child, the last two
// say only whether the call left every slot, guard and array as it was.
Outcome callShortOfMemory(const Plugin& plugin, int nlhs, const std::vector<const mxArray*>& args);

// Checks, with gtest, that such a call ended in "Insufficient memory" under
// the plug-in's listed identifier with every slot and guard as it was.
void expectOutOfMemory(const Plugin& plugin, const Outcome& o);

#if !defined(_WIN32)
// The call, interrupted as Octave interrupts it: a signal handler on the
// calling thread raises the host's interrupt flag `after` seconds in.
// `seconds` receives how long the call took.  (The Windows modules are
// built without Octave's headers and never look at the flag.)
Outcome callInterrupted(const Plugin& plugin, int nlhs, const std::vector<const mxArray*>& args, double after,
                        double& seconds);

// Checks, with gtest, that an interrupted call ended in "Interrupted",
// filled no slot, left no array behind and cleared the host's flag, and
// that it ended within `most` seconds instead of running to its end.
void expectInterruptedCleanly(const Outcome& o, double seconds, double most);
#endif

}  // namespace mexhost

#endif
