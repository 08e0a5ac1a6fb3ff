// Times the exact module's plain pass and its fast kernels side by side in
// one run and prints their ratios: the three result forms at n = 24, a sweep
// of logZ over n, and the floor (a loop doing one libm exp and one dependent
// add per state) that no kernel can beat.
//
//   exact_bench [--sweep FIRST LAST] [--rounds R] [--csv FILE]
//
// Each round times every code once, one after the other, so that all see
// the same state of a shared machine; the best round counts.  Small models
// are called repeatedly so that every timing covers at least 2^20 states.
#include "exact_log_partition.h"
#include "exact_kernels.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

using namespace ising;

namespace {

struct Model {
    std::int32_t n;
    std::vector<double> W, b;
};

// A spin glass at moderate temperature: N(0, 1/n) couplings, asymmetric.
Model benchModel(std::int32_t n)
{
    std::mt19937_64 rng(static_cast<std::uint64_t>(n) * 977u + 1u);
    std::normal_distribution<double> normal(0.0, 1.0 / std::sqrt(static_cast<double>(n)));
    Model m{n, std::vector<double>(static_cast<std::size_t>(n) * static_cast<std::size_t>(n)),
            std::vector<double>(static_cast<std::size_t>(n))};
    for (double& w : m.W)
        w = normal(rng);
    for (double& v : m.b)
        v = normal(rng);
    return m;
}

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

double nsPerState(const Model& m, Form form, int code)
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
                    : exactLogPartitionOn(static_cast<SimdTarget>(code), model, spins.data(), t, s);
    }
    const double seconds = now() - start;
    return seconds * 1e9 / (std::ldexp(1.0, m.n) * static_cast<double>(repeats));
}

// Best of `rounds` rounds for each code, the codes taking turns.
std::vector<double> compare(const Model& m, Form form, const std::vector<int>& codes, int rounds)
{
    std::vector<double> best(codes.size(), 1e300);
    for (int r = 0; r < rounds; ++r)
        for (std::size_t c = 0; c < codes.size(); ++c) {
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

}  // namespace

int main(int argc, char** argv)
{
    std::int32_t first = 12, last = 26;
    int rounds = 2;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--sweep") && i + 2 < argc) {
            first = std::atoi(argv[++i]);
            last = std::atoi(argv[++i]);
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
            std::fprintf(stderr, "usage: %s [--sweep FIRST LAST] [--rounds R] [--csv FILE]\n", argv[0]);
            return 2;
        }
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
    std::printf("; the dispatch picks %s.  Best of %d rounds, ns per state.\n\n", simdTargetName(widest), rounds);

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
        const std::vector<double> ns = compare(big, form, codes, rounds);
        record(formName(form), size, codes, ns);
        std::printf("%-14s %10.2f", formName(form), ns[0]);
        for (std::size_t k = 0; k < kernels.size(); ++k)
            std::printf(" %10.2f %6.1fx", ns[k + 1], ns[0] / ns[k + 1]);
        std::printf(" %8.2f %11.2fx\n", ns.back(), ns[1] / ns.back());
        std::fflush(stdout);
    }

    std::printf("\nlogZ by n (kernel %s)\n%4s %10s %10s %8s %10s %12s\n", simdTargetName(widest), "n", "plain",
                "kernel", "ratio", "floor", "kernel/floor");
    const std::vector<int> sweep{plainCode, static_cast<int>(widest), floorCode};
    for (std::int32_t n = first; n <= last; ++n) {
        const std::vector<double> ns = compare(benchModel(n), Form::logZ, sweep, n <= 24 ? rounds : 1);
        record("logZ by n", n, sweep, ns);
        std::printf("%4d %10.2f %10.2f %7.1fx %10.2f %11.2fx\n", n, ns[0], ns[1], ns[0] / ns[1], ns[2],
                    ns[1] / ns[2]);
        std::fflush(stdout);
    }
    if (csv)
        std::fclose(csv);
    return sink == 12345.678 ? 3 : 0;
}
