/*
 * Opens plug-in modules, builds their argument arrays through the host's C functions and runs
 * single calls, gathering what each one leaves into an Outcome. Makers pass through make() into
 * Arguments, whose handles() are the borrowed pointers call() takes, so the Arguments and the
 * Plugin must outlive the call. callShortOfMemory and callInterrupted wrap call(): off Windows the
 * first runs it in a forked child under an address-space cap, and the second sends a signal to the
 * calling thread while it runs. Console text, warnings and the last error belong to the host, so
 * call() copies them out as soon as the module is done.
 */
#include "host_support.h"

#include "mex.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

// Octave's interrupt flag, which the stand-in host defines.
extern "C" volatile sig_atomic_t octave_signal_caught;
#endif

// Under AddressSanitizer an allocation the address space cannot hold must
// come back as a null pointer, as the C library's would, not end the run.
extern "C" MEXHOST_EXPORT const char* __asan_default_options()
{
    // The sanitizer's runtime looks this function up by name at start-up and reads the returned
    // text as options.
    return "allocator_may_return_null=1";
}

namespace mexhost {

namespace {

std::string modulePath(const std::string& name)
{
#if defined(_WIN32)
    // By bare file name: the test program sits beside the modules, and
    // LoadLibrary looks in the program's directory first.
    return name + ".mexw32";
#else
    return std::string(MEXHOST_PLUGIN_DIR) + "/" + name + ".mex";
#endif
}

// Writes from the first element on, in the host's column order, and leaves elements past the last
// value as they were created. Nothing here checks the count, so the caller must have made sure the
// values fit.
Array filled(Array a, std::initializer_list<double> values)
{
    double* data = static_cast<double*>(mexhost_realData(a.get()));
    std::size_t i = 0;
    for (double v : values)
        data[i++] = v;
    return a;
}

}  // namespace

Plugin::Plugin(const std::string& name) : name_(name), path_(modulePath(name))
{
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path_.c_str());
    if (module == nullptr)
        throw std::runtime_error("cannot load " + path_);
    handle_ = reinterpret_cast<void*>(module);
    entry_ = reinterpret_cast<MexFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "mexFunction")));
#else
    // Every host symbol the module imports must be found now.
    handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr)
        throw std::runtime_error(std::string("cannot load ") + path_ + ": " + dlerror());
    entry_ = reinterpret_cast<MexFunction>(dlsym(handle_, "mexFunction"));
#endif
    // Both platforms report a missing symbol as null, so one check serves them. A constructed
    // Plugin therefore has a callable entry.
    if (entry_ == nullptr)
        throw std::runtime_error(path_ + " has no mexFunction");
}

// Pointers into the module, entry() included, are dead after this.
Plugin::~Plugin()
{
#if defined(_WIN32)
    FreeLibrary(reinterpret_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
}

Array doubles(std::size_t rows, std::size_t columns, std::initializer_list<double> values)
{
    // Fewer values than elements are allowed and more are refused: doubles(2, 2, {1, 2, 3, 4, 5})
    // throws because 5 > 4, before anything is written.
    if (values.size() > rows * columns)
        throw std::logic_error("more values than elements");
    return filled(Array(mexhost_createArray(MEXHOST_DOUBLE, rows, columns, 0)), values);
}

Array doubles(std::size_t rows, std::size_t columns, const std::vector<double>& values)
{
    if (values.size() > rows * columns)
        throw std::logic_error("more values than elements");
    Array a(mexhost_createArray(MEXHOST_DOUBLE, rows, columns, 0));
    double* data = static_cast<double*>(mexhost_realData(a.get()));
    for (std::size_t i = 0; i < values.size(); ++i)
        data[i] = values[i];
    return a;
}

Array scalar(double value) { return doubles(1, 1, {value}); }

Array ofClass(int cls, std::size_t rows, std::size_t columns)
{
    return Array(mexhost_createArray(cls, rows, columns, 0));
}

Array complexDoubles(std::size_t rows, std::size_t columns)
{
    return Array(mexhost_createArray(MEXHOST_DOUBLE, rows, columns, 1));
}

Array sparseDoubles(std::size_t rows, std::size_t columns)
{
    return Array(mexhost_createSparse(rows, columns, 1));
}

Array claimingShape(std::size_t rows, std::size_t columns)
{
    return Array(mexhost_createClaimingShape(rows, columns));
}

// Asks by trying: the host refuses a mode by returning 0. The attempt also changes the host's
// setting, which stays at the last mode accepted, so a test that depends on a mode must set it
// again.
std::vector<int> availableEndModes()
{
    std::vector<int> modes;
    for (int mode : {MEXHOST_END_BY_EXCEPTION, MEXHOST_END_BY_LONGJMP})
        if (mexhost_setEndMode(mode) != 0)
            modes.push_back(mode);
    return modes;
}

// The pointers are borrowed from `owned` and go stale when the Arguments are destroyed.
std::vector<const mxArray*> Arguments::handles() const
{
    std::vector<const mxArray*> h;
    for (const Array& a : owned)
        h.push_back(a.get());
    return h;
}

MakeArray square(std::size_t n) { return [n] { return doubles(n, n); }; }
MakeArray column(std::size_t n) { return [n] { return doubles(n, 1); }; }
MakeArray shaped(std::size_t rows, std::size_t columns) { return [=] { return doubles(rows, columns); }; }
MakeArray ofKind(int cls, std::size_t rows, std::size_t columns)
{
    return [=] { return ofClass(cls, rows, columns); };
}
MakeArray value(double v) { return [v] { return scalar(v); }; }
void setVariable(const char* name, const char* value)
{
#if defined(_WIN32)
    _putenv_s(name, value ? value : "");
#else
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}

// The maker keeps the pointer and not the characters, so `s` must still be there when the maker
// runs; string literals are.
MakeArray text(const char* s)
{
    return [s] {
        const std::size_t length = std::strlen(s);
        Array a(mexhost_createArray(MEXHOST_CHAR, 1, length, 0));
        auto* chars = static_cast<std::uint16_t*>(mexhost_realData(a.get()));
        // Characters are 16 bits wide in the array. Going through unsigned char keeps a byte above
        // 127 from being sign-extended: 0xE9 becomes 233, where a signed char would give 65513.
        for (std::size_t i = 0; i < length; ++i)
            chars[i] = static_cast<unsigned char>(s[i]);
        return a;
    };
}

MakeArray complexOf(std::size_t rows, std::size_t columns)
{
    return [=] { return complexDoubles(rows, columns); };
}
MakeArray sparseOf(std::size_t rows, std::size_t columns)
{
    return [=] { return sparseDoubles(rows, columns); };
}

// at() throws for a slot past the results; a slot that exists but was left empty holds a null
// array.
const double* Outcome::data(std::size_t slot) const
{
    return static_cast<const double*>(mexhost_realData(results.at(slot).get()));
}

std::size_t Outcome::rows(std::size_t slot) const { return mxGetM(results.at(slot).get()); }
std::size_t Outcome::columns(std::size_t slot) const { return mxGetN(results.at(slot).get()); }

// Runs the module once with guard values behind the result slots and reads back everything the
// host recorded. A call that ends in an error is reported through `ended`, `message` and `id` and
// does not throw from here.
Outcome call(const Plugin& plugin, int nlhs, const std::vector<const mxArray*>& args)
{
    constexpr std::size_t guardCount = 4;
    // The guard is the address of a private static byte, so it cannot equal a real array's handle.
    // It is only compared, never followed.
    static char guardTarget;
    static mxArray* const guard = reinterpret_cast<mxArray*>(&guardTarget);
    // A MEX function may set its first result even when nlhs is 0, so there is at least one slot.
    // With nlhs = 0 the table has 1 + 4 entries; with nlhs = 3 it has 7, the guards at 3 to 6.
    const std::size_t slotCount = static_cast<std::size_t>(nlhs > 1 ? nlhs : 1);
    std::vector<mxArray*> slots(slotCount + guardCount, guard);
    for (std::size_t i = 0; i < slotCount; ++i)
        slots[i] = nullptr;
    // The module gets a copy of the handle table, so overwriting an entry of prhs cannot change
    // the caller's vector.
    std::vector<const mxArray*> prhs(args);

    mexhost_clearConsole();
    Outcome outcome;
    outcome.ended = mexhost_call(plugin.name().c_str(), plugin.entry(), nlhs, slots.data(), static_cast<int>(prhs.size()),
                                 prhs.empty() ? nullptr : prhs.data()) != 0;
    outcome.console = mexhost_console();
    outcome.created = mexhost_lastCallCreated();
    outcome.stray = mexhost_lastCallStray();
    if (outcome.ended) {
        outcome.message = mexhost_lastError();
        outcome.id = mexhost_lastErrorId();
    }
    for (std::size_t i = 0; i < mexhost_warningCount(); ++i)
        outcome.warnings.push_back({mexhost_warningId(i), mexhost_warningText(i)});
    for (std::size_t i = slotCount; i < slots.size(); ++i)
        outcome.guardsIntact = outcome.guardsIntact && slots[i] == guard;
    // A filled slot is counted even after an error, which is how expectCleanFailure notices one,
    // but its array is not taken over. `results` still gets one entry per slot, so its indexes
    // match the slots.
    for (std::size_t i = 0; i < slotCount; ++i) {
        if (slots[i] != nullptr)
            ++outcome.filledSlots;
        // After an error the host has reclaimed whatever the call made.
        const bool owned = !outcome.ended && slots[i] != nullptr && mexhost_isLive(slots[i]);
        // From here the Outcome destroys the array. Taking one that is no longer live would free
        // it twice, hence the check above.
        outcome.results.emplace_back(owned ? slots[i] : nullptr);
    }
    return outcome;
}

Arguments make(const std::vector<MakeArray>& makers)
{
    Arguments a;
    for (const MakeArray& m : makers)
        a.owned.push_back(m());
    return a;
}

#if defined(_WIN32)
Outcome callShortOfMemory(const Plugin& plugin, int nlhs, const std::vector<const mxArray*>& args)
{
    return call(plugin, nlhs, args);
}
#else
namespace {

// The first number in statm is the total program size in pages: 5000 pages of 4096 bytes give
// 20480000. If the file cannot be read the result is 0.
std::size_t addressSpaceInUse()
{
    unsigned long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm != nullptr) {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

// The limit is set in a forked child because it would otherwise stay on the test program. The
// child sends its findings through a pipe as text, and the parent rebuilds a partial Outcome from
// them.
Outcome callShortOfMemory(const Plugin& plugin, int nlhs, const std::vector<const mxArray*>& args)
{
    int channel[2];
    if (pipe(channel) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        close(channel[0]);
        // A hung call is killed by SIGALRM after 30 seconds. The parent then sees a child that did
        // not exit normally and throws.
        alarm(30);
        // 256 MiB above present use leaves room for ordinary small allocations, while a larger
        // single request must fail.
        const std::size_t headroom = std::size_t{256} << 20;
        const rlim_t cap = static_cast<rlim_t>(addressSpaceInUse() + headroom);
        const rlimit limit{cap, cap};
        setrlimit(RLIMIT_AS, &limit);
        const std::size_t liveBefore = mexhost_liveArrays();
        const Outcome outcome = call(plugin, nlhs, args);
        const bool clean = outcome.filledSlots == 0 && outcome.created == 0 &&
                           outcome.guardsIntact && mexhost_liveArrays() == liveBefore;
        // Two flag characters, the identifier, a newline, then the message:
        // "11isingmex:x:outOfMemory", newline, "Insufficient memory".
        const std::string report =
            std::string(outcome.ended ? "1" : "0") + (clean ? "1" : "0") + outcome.id + "\n" + outcome.message;
        const ssize_t written = write(channel[1], report.data(), report.size());
        // _exit skips the exit handlers and the flushing of stdio buffers, both inherited from the
        // parent, so nothing of the test program runs or prints twice.
        _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    // The parent must drop its own writing end, or read() would never report end of file and the
    // loop would hang.
    close(channel[1]);
    std::string report;
    char buffer[256];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(got));
    close(channel[0]);
    int status = 0;
    // Waiting comes after reading: a child blocked on a full pipe could not exit.
    waitpid(child, &status, 0);
    // The search starts past the two flags. In the example above the newline is at 24, so the
    // identifier is the 22 characters from 2.
    const std::size_t idEnd = report.find('\n', 2);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || idEnd == std::string::npos)
        throw std::runtime_error("the call short of memory did not come back");
    Outcome outcome;
    outcome.ended = report[0] == '1';
    // What the child saw of slots and arrays, folded into one flag.
    const bool clean = report.size() > 1 && report[1] == '1';
    outcome.filledSlots = clean ? 0 : 1;
    outcome.guardsIntact = clean;
    outcome.id = report.substr(2, idEnd - 2);
    outcome.message = report.substr(idEnd + 1);
    return outcome;
}

Outcome callInterrupted(const Plugin& plugin, int nlhs, const std::vector<const mxArray*>& args, double after,
                        double& seconds)
{
    struct sigaction raise = {}, before = {};
    // The handler does nothing but store to a volatile sig_atomic_t, which a signal handler is
    // allowed to do.
    raise.sa_handler = [](int) { octave_signal_caught = 1; };
    sigemptyset(&raise.sa_mask);
    if (sigaction(SIGUSR2, &raise, &before) != 0)
        throw std::runtime_error("cannot install the interrupt's signal handler");
    const pthread_t caller = pthread_self();
    // pthread_kill aims at the thread making the call, so a blocking system call there is
    // interrupted too; a signal sent to the process could land on any thread.
    std::thread user([caller, after] {
        std::this_thread::sleep_for(std::chrono::duration<double>(after));
        pthread_kill(caller, SIGUSR2);
    });
    const auto start = std::chrono::steady_clock::now();
    Outcome o = call(plugin, nlhs, args);
    // Measured before the join, so a call that returns early is not charged for the rest of the
    // sleep.
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The join must precede restoring the old handler. A signal still to come would otherwise meet
    // the previous action, which by default ends the process.
    user.join();
    sigaction(SIGUSR2, &before, nullptr);
    return o;
}

#endif

}  // namespace mexhost
