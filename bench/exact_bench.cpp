// Times the exact module's plain pass and its fast kernels side by side in
// one run and prints their ratios: the three result forms at n = 24, a sweep
// of logZ over n, and the floor (a loop doing one libm exp and one dependent
// add per state) that no kernel can beat.
//
//   exact_bench [--sweep FIRST LAST] [--rounds R]
//               [--threads-at N [--threads-only] [--threads-sweep FIRST LAST]] [--csv FILE]
//   exact_bench --groups N G
//
// --threads-at N adds the dispatched kernel at n = N on one thread, two and
// every usable CPU, with the serial floor (one dependent add per state);
// --threads-only runs that alone, then with --threads-sweep logZ and the
// derivatives on one thread and all for n = FIRST..LAST.
// --groups N G times each of G moment groups alone at n = N, on one thread.
// Each round times every code, one after the other, so that all see the
// same state of a shared machine; the best time of each code counts.  Small models
// are called repeatedly so that every timing covers at least 2^20 states.
#include "exact_log_partition.h"
#include "exact_kernels.h"
#include "thread_policy.h"

#include "bench_model.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace ising;

namespace {

using bench::Model;
using bench::benchModel;

enum class Form { logZ, table, moments };

const char* formName(Form f)
{
    switch (f) {
    case Form::logZ: return "logZ";
    case Form::table: return "[logZ table]";
    case Form::moments: return "[logZ DW Db]";
    }
    return "";
}

// The codes compared: the plain pass, a kernel, or the floor loop.
constexpr int plainCode = -1;
constexpr int floorCode = -2;

const char* codeName(int code)
{
    if (code == plainCode)
        return "plain";
    if (code == floorCode)
        return "floor";
    return simdTargetName(static_cast<SimdTarget>(code));
}

std::uint64_t repeatsFor(std::int32_t n) { return n >= 20 ? 1 : std::uint64_t{1} << (20 - n); }

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double sink = 0;  // results go here so that no timed work can be dropped

// One libm exp and one dependent add per state, on arguments like the
// kernels' (E - M between about -40 and 0).
double floorNsPerState(std::int32_t n)
{
    static double argument[4096];
    for (int i = 0; i < 4096; ++i)
        argument[i] = -40.0 * i / 4096.0;
    const std::uint64_t states = (std::uint64_t{1} << n) * repeatsFor(n);
    volatile double shift = 0.0;
    const double sh = shift;
    double S = 0.0;
    const double start = now();
    for (std::uint64_t i = 0; i < states; ++i)
        S = S + std::exp(argument[i & 4095] - sh);
    const double seconds = now() - start;
    sink += S;
    return seconds * 1e9 / static_cast<double>(states);
}

// One dependent add per state over a precomputed array: the serial chain
// of S, which no thread count can shorten.
double serialFloorNsPerState(std::int32_t n)
{
    std::vector<double> weights(std::size_t{1} << 16);
    for (std::size_t i = 0; i < weights.size(); ++i)
        weights[i] = std::exp(-40.0 * static_cast<double>(i) / static_cast<double>(weights.size()));
    const std::uint64_t states = (std::uint64_t{1} << n) * repeatsFor(n);
    double S = 0.0;
    const double start = now();
    for (std::uint64_t i = 0; i < states; i += weights.size())
        for (double w : weights)
            S = S + w;
    const double seconds = now() - start;
    sink += S;
    return seconds * 1e9 / static_cast<double>(states);
}

double nsPerState(const Model& m, Form form, int code, int threads = 1)
{
    if (code == floorCode)
        return floorNsPerState(m.n);
    const std::size_t n = static_cast<std::size_t>(m.n);
    std::vector<std::int32_t> spins(n);
    std::vector<double> table(form == Form::table ? std::size_t{1} << n : 0);
    std::vector<double> DW(form == Form::moments ? n * n : 0), Db(form == Form::moments ? n : 0);
    const IsingModel model{m.n, m.W.data(), m.b.data()};
    const MomentSums sums{m.n, DW.data(), Db.data()};
    const std::uint64_t repeats = repeatsFor(m.n);
    const double start = now();
    for (std::uint64_t r = 0; r < repeats; ++r) {
        double* t = form == Form::table ? table.data() : nullptr;
        const MomentSums* s = form == Form::moments ? &sums : nullptr;
        if (s)
            std::fill(DW.begin(), DW.end(), 0.0), std::fill(Db.begin(), Db.end(), 0.0);
        sink += code == plainCode
                    ? exactLogPartitionPlain(model, spins.data(), t, s)
                    : exactLogPartitionOn(static_cast<SimdTarget>(code), model, spins.data(), t, s,
                                          {threads, nullptr});
    }
    const double seconds = now() - start;
    return seconds * 1e9 / (std::ldexp(1.0, m.n) * static_cast<double>(repeats));
}

// Best of `rounds` rounds for each code, the codes taking turns; in each
// round the quick codes (all but the plain pass) run twice, so that a
// moment of a busy machine does not decide their figure.
std::vector<double> compare(const Model& m, Form form, const std::vector<int>& codes, int rounds)
{
    std::vector<double> best(codes.size(), 1e300);
    for (int r = 0; r < rounds; ++r)
        for (std::size_t c = 0; c < codes.size(); ++c)
            for (int again = codes[c] == plainCode ? 1 : 2; again > 0; --again) {
                const double ns = nsPerState(m, form, codes[c]);
                if (ns < best[c])
                    best[c] = ns;
            }
    return best;
}

FILE* csv = nullptr;

void record(const char* form, std::int32_t n, const std::vector<int>& codes, const std::vector<double>& ns)
{
    if (!csv)
        return;
    for (std::size_t c = 0; c < codes.size(); ++c)
        std::fprintf(csv, "%s,%d,%s,%.6g\n", form, n, codeName(codes[c]), ns[c]);
    std::fflush(csv);
}

// The underflow rescue: the same couplings and biases 200 times as strong,
// so that under the usual bound every state's weight underflows and the
// call weighs every state again, shifted by the largest energy.
void compareRescue(const Model& m, SimdTarget widest, int rounds)
{
    Model strong = m;
    for (double& w : strong.W)
        w *= 200.0;
    for (double& v : strong.b)
        v *= 200.0;
    const std::vector<int> kernel{static_cast<int>(widest)};
    std::printf("\nthe underflow rescue, n = %d (kernel %s)\n%-14s %10s %10s %8s\n", m.n, simdTargetName(widest),
                "form", "ordinary", "rescued", "ratio");
    for (Form form : {Form::logZ, Form::moments}) {
        const double ordinary = compare(m, form, kernel, rounds)[0];
        const double rescued = compare(strong, form, kernel, rounds)[0];
        const std::string name = std::string("rescue ") + formName(form);
        record(name.c_str(), m.n, kernel, {rescued});
        std::printf("%-14s %10.2f %10.2f %7.1fx\n", formName(form), ordinary, rescued, rescued / ordinary);
        std::fflush(stdout);
    }
}

// The dispatched kernel on one thread, two, and every usable CPU, for the
// three result forms, next to the serial floor of logZ.
void compareThreads(const Model& m, SimdTarget widest, int rounds)
{
    const int all = usableCpuCount();
    const int counts[] = {1, 2, all};
    std::printf("\nThreads at n = %d (kernel %s, %d CPUs usable), ns per state, best of %d\n%-14s %10s %10s %7s %10s %7s"
                " %12s %12s\n",
                m.n, simdTargetName(widest), all, rounds, "", "1 thread", "2", "ratio", "all", "ratio",
                "serial floor", "all/floor");
    const double floorNs = [&] {
        double best = 1e300;
        for (int r = 0; r < rounds; ++r)
            best = std::min(best, serialFloorNsPerState(m.n));
        return best;
    }();
    for (Form form : {Form::logZ, Form::table, Form::moments}) {
        double best[3] = {1e300, 1e300, 1e300};
        for (int r = 0; r < rounds; ++r)
            for (int c = 0; c < 3; ++c)
                best[c] = std::min(best[c], nsPerState(m, form, static_cast<int>(widest), counts[c]));
        std::printf("%-14s %10.2f %10.2f %6.2fx %10.2f %6.2fx %12.2f %11.2fx\n", formName(form), best[0], best[1],
                    best[0] / best[1], best[2], best[0] / best[2], floorNs, best[2] / floorNs);
        std::fflush(stdout);
        if (csv) {
            const char* names[] = {"1 thread", "2 threads", "all threads"};
            for (int c = 0; c < 3; ++c)
                std::fprintf(csv, "%s threads,%d,%s,%.6g\n", formName(form), m.n, names[c], best[c]);
            std::fprintf(csv, "%s threads,%d,serial floor,%.6g\n", formName(form), m.n, floorNs);
        }
    }
}

// Time per state against n on one thread and on every usable CPU (as many
// of them as vorlane takes for the size), for logZ and the derivatives.
void sweepThreads(std::int32_t first, std::int32_t last, SimdTarget widest, int rounds)
{
    const int all = usableCpuCount();
    std::printf("\nBy n on 1 thread and %d (kernel %s), ns per state\n%4s %12s %12s %12s %12s\n", all,
                simdTargetName(widest), "n", "logZ 1", "logZ all", "DW Db 1", "DW Db all");
    for (std::int32_t n = first; n <= last; ++n) {
        const Model m = benchModel(n);
        double best[2][2] = {{1e300, 1e300}, {1e300, 1e300}};
        const Form forms[] = {Form::logZ, Form::moments};
        for (int r = 0; r < rounds; ++r)
            for (int f = 0; f < 2; ++f)
                for (int c = 0; c < 2; ++c)
                    best[f][c] = std::min(best[f][c], nsPerState(m, forms[f], static_cast<int>(widest),
                                                                 c ? exactThreadsFor(n, f == 1, all) : 1));
        std::printf("%4d %12.2f %12.2f %12.2f %12.2f\n", n, best[0][0], best[0][1], best[1][0], best[1][1]);
        std::fflush(stdout);
        if (csv)
            for (int f = 0; f < 2; ++f)
                for (int c = 0; c < 2; ++c)
                    std::fprintf(csv, "%s by n,%d,%s,%.6g\n", formName(forms[f]), n, c ? "all threads" : "1 thread",
                                 best[f][c]);
    }
}

// Each of `groups` moment groups alone, on this thread, for every chunk of
// leaves in turn: the work each group's chain costs, which bounds the
// derivatives on many threads (the heaviest group) and, summed, what all
// threads share.  Each chunk's time is the best of three, so that a moment
// of a busy machine counts little.
void timeMomentGroups(const Model& m, SimdTarget widest, int groups)
{
    const ExactKernel* kernel = exactKernelFor(widest);
    const std::size_t n = static_cast<std::size_t>(m.n);
    std::vector<double> DW(n * n), Db(n);
    const IsingModel model{m.n, m.W.data(), m.b.data()};
    const MomentSums sums{m.n, DW.data(), Db.data()};
    std::vector<char> area(exactKernelScratchBytes(m.n, 1, groups));
    kernel->prepare(area.data(), model, &sums, 1, groups);
    const std::uint64_t chunkLeaves = 256, chunks = (std::uint64_t{1} << (m.n - exactLeafSpins)) / chunkLeaves;
    std::vector<double> weights(chunkLeaves * exactLeafStates), seconds(static_cast<std::size_t>(groups), 0.0);
    for (std::uint64_t c = 0; c < chunks; ++c) {
        kernel->weighLeaves(area.data(), model, 0.0, 0, c * chunkLeaves, chunkLeaves, weights.data(), nullptr);
        for (int g = 0; g < groups; ++g) {
            double best = 1e300;
            for (int again = 0; again < 3; ++again) {
                const double start = now();
                kernel->addMoments(area.data(), m.n, 1, g, c * chunkLeaves, chunkLeaves, weights.data());
                best = std::min(best, now() - start);
            }
            seconds[static_cast<std::size_t>(g)] += best;
        }
    }
    const double states = std::ldexp(1.0, m.n);
    double total = 0, largest = 0;
    std::printf("\nMoment groups at n = %d, %d groups (kernel %s), ns per state:", m.n, groups, simdTargetName(widest));
    for (double t : seconds) {
        std::printf(" %.2f", t * 1e9 / states);
        total += t;
        largest = std::max(largest, t);
    }
    std::printf("\nall groups %.2f, the heaviest %.2f\n", total * 1e9 / states, largest * 1e9 / states);
}

}  // namespace

int main(int argc, char** argv)
{
    std::int32_t first = 12, last = 26;
    int rounds = 2;
    std::int32_t threadsAt = 0, threadsFirst = 0, threadsLast = -1, groupsAt = 0;
    int groupCount = 0;
    bool kernelsOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--sweep") && i + 2 < argc) {
            first = std::atoi(argv[++i]);
            last = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--threads-at") && i + 1 < argc) {
            threadsAt = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--threads-sweep") && i + 2 < argc) {
            threadsFirst = std::atoi(argv[++i]);
            threadsLast = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--groups") && i + 2 < argc) {
            groupsAt = std::atoi(argv[++i]);
            groupCount = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--threads-only")) {
            kernelsOnly = true;
        } else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--csv") && i + 1 < argc) {
            csv = std::fopen(argv[++i], "w");
            if (!csv) {
                std::perror(argv[i]);
                return 1;
            }
            std::fprintf(csv, "form,n,code,ns_per_state\n");
        } else {
            std::fprintf(stderr, "usage: %s [--sweep FIRST LAST] [--rounds R] [--threads-at N [--threads-only] [--threads-sweep FIRST LAST]] [--groups N G] [--csv FILE]\n", argv[0]);
            return 2;
        }
    }
    if (groupsAt > 0) {
        const int groups = std::max(1, std::min(groupCount, exactKernelMostGroups(groupsAt)));
        timeMomentGroups(benchModel(groupsAt), widestSimdTarget(), groups);
        return 0;
    }
    floorNsPerState(27);  // a second of work, so that the clock has settled
    const SimdTarget widest = widestSimdTarget();
    std::vector<int> kernels;
    for (SimdTarget t : {SimdTarget::avx2, SimdTarget::sse2, SimdTarget::portable})
        if (exactKernelFor(t))
            kernels.push_back(static_cast<int>(t));
    std::printf("Kernels this CPU runs:");
    for (int k : kernels)
        std::printf(" %s", codeName(k));
    std::printf("; the dispatch picks %s.\nns per state, best of %d rounds at n = %d and of %d in the sweep;"
                " ratios are of the best times.\n\n",
                simdTargetName(widest), rounds + 1, 24, rounds);

    if (kernelsOnly) {
        compareThreads(benchModel(threadsAt > 0 ? threadsAt : 26), widest, rounds);
        sweepThreads(threadsFirst, threadsLast, widest, rounds);
        if (csv)
            std::fclose(csv);
        return sink == 12345.678 ? 3 : 0;
    }
    const std::int32_t size = 24;
    const Model big = benchModel(size);
    std::vector<int> codes{plainCode};
    codes.insert(codes.end(), kernels.begin(), kernels.end());
    codes.push_back(floorCode);
    std::printf("n = %d   %12s", size, "plain");
    for (int k : kernels)
        std::printf(" %10s %7s", codeName(k), "ratio");
    std::printf(" %8s %12s\n", "floor", "widest/floor");
    for (Form form : {Form::logZ, Form::table, Form::moments}) {
        const std::vector<double> ns = compare(big, form, codes, rounds + 1);
        record(formName(form), size, codes, ns);
        std::printf("%-14s %10.2f", formName(form), ns[0]);
        for (std::size_t k = 0; k < kernels.size(); ++k)
            std::printf(" %10.2f %6.1fx", ns[k + 1], ns[0] / ns[k + 1]);
        std::printf(" %8.2f %11.2fx\n", ns.back(), ns[1] / ns.back());
        std::fflush(stdout);
    }

    compareRescue(big, widest, rounds + 1);

    std::printf("\nlogZ by n (kernel %s)\n%4s %10s %10s %8s %10s %12s\n", simdTargetName(widest), "n", "plain",
                "kernel", "ratio", "floor", "kernel/floor");
    const std::vector<int> sweep{plainCode, static_cast<int>(widest), floorCode};
    for (std::int32_t n = first; n <= last; ++n) {
        const std::vector<double> ns = compare(benchModel(n), Form::logZ, sweep, rounds);
        record("logZ by n", n, sweep, ns);
        std::printf("%4d %10.2f %10.2f %7.1fx %10.2f %11.2fx\n", n, ns[0], ns[1], ns[0] / ns[1], ns[2],
                    ns[1] / ns[2]);
        std::fflush(stdout);
    }
    if (threadsAt > 0)
        compareThreads(benchModel(threadsAt), widest, rounds);
    if (csv)
        std::fclose(csv);
    return sink == 12345.678 ? 3 : 0;
}
