// Times the exact module's plain pass and its fast kernels side by side in
// one run and prints their ratios: the three result forms at n = 24, a sweep
// of logZ over n, and the floor (a loop doing one libm exp and one dependent
// add per state) that no kernel can beat.
//
//   exact_bench [--sweep FIRST LAST] [--csv FILE]
//
// Times are the best of a few runs for the kernels and of one run for the
// plain pass, which takes seconds per call from n = 22 on.
#include "exact_log_partition.h"
#include "exact_kernels.h"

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

struct Model {
    std::int32_t n;
    std::vector<double> W, b;
};

// Couplings of a spin glass at moderate temperature: N(0, 1/n), asymmetric.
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

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// One call of the exact computation in `form`; `target` < 0 is the plain pass.
// Returns the seconds taken and checks the bits against `reference`.
struct Timing {
    double seconds;
    double logZ;
};

Timing timeOnce(const Model& m, Form form, int target)
{
    const std::size_t n = static_cast<std::size_t>(m.n);
    std::vector<std::int32_t> spins(n);
    std::vector<double> table(form == Form::table ? std::size_t{1} << n : 0);
    std::vector<double> DW(form == Form::moments ? n * n : 0), Db(form == Form::moments ? n : 0);
    const IsingModel model{m.n, m.W.data(), m.b.data()};
    const MomentSums sums{m.n, DW.data(), Db.data()};
    double* t = form == Form::table ? table.data() : nullptr;
    const MomentSums* s = form == Form::moments ? &sums : nullptr;
    const auto start = std::chrono::steady_clock::now();
    const double logZ = target < 0 ? exactLogPartitionPlain(model, spins.data(), t, s)
                                   : exactLogPartitionOn(static_cast<SimdTarget>(target), model, spins.data(), t, s);
    const auto stop = std::chrono::steady_clock::now();
    return {seconds(start, stop), logZ};
}

double bestOf(int runs, const Model& m, Form form, int target)
{
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        const double s = timeOnce(m, form, target).seconds;
        if (s < best)
            best = s;
    }
    return best;
}

// One libm exp and one dependent add per state, on arguments like the
// kernels' (E - M between about -40 and 0).
double floorSeconds(std::int32_t n)
{
    std::vector<double> argument(4096);
    for (std::size_t i = 0; i < argument.size(); ++i)
        argument[i] = -40.0 * static_cast<double>(i) / 4096.0;
    const std::uint64_t states = std::uint64_t{1} << n;
    double best = 1e300;
    for (int r = 0; r < 3; ++r) {
        volatile double shift = 0.0;
        const double sh = shift;
        double S = 0.0;
        const auto start = std::chrono::steady_clock::now();
        for (std::uint64_t i = 0; i < states; ++i)
            S = S + std::exp(argument[i & 4095] - sh);
        const auto stop = std::chrono::steady_clock::now();
        volatile double sink = S;
        (void)sink;
        const double s = seconds(start, stop);
        if (s < best)
            best = s;
    }
    return best;
}

double nsPerState(double s, std::int32_t n) { return s * 1e9 / std::ldexp(1.0, n); }

FILE* csv = nullptr;

void record(const char* form, std::int32_t n, const char* code, double ns)
{
    if (csv)
        std::fprintf(csv, "%s,%d,%s,%.6g\n", form, n, code, ns);
}

}  // namespace

int main(int argc, char** argv)
{
    std::int32_t first = 12, last = 26;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--sweep") && i + 2 < argc) {
            first = std::atoi(argv[++i]);
            last = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--csv") && i + 1 < argc) {
            csv = std::fopen(argv[++i], "w");
            if (!csv) {
                std::perror(argv[i]);
                return 1;
            }
            std::fprintf(csv, "form,n,code,ns_per_state\n");
        } else {
            std::fprintf(stderr, "usage: %s [--sweep FIRST LAST] [--csv FILE]\n", argv[0]);
            return 2;
        }
    }
    // A second of work first, so that the clock has settled before the first timing.
    floorSeconds(27);
    const SimdTarget widest = widestSimdTarget();
    std::printf("kernels run here: ");
    for (SimdTarget t : allSimdTargets)
        if (exactKernelFor(t))
            std::printf("%s ", simdTargetName(t));
    std::printf("(dispatch picks %s)\n\n", simdTargetName(widest));

    const std::int32_t tableSize = 24;
    const Model big = benchModel(tableSize);
    const double floorNs = nsPerState(floorSeconds(tableSize), tableSize);
    std::printf("n = %d, ns per state; ratio = plain / kernel; floor = one exp and one add per state: %.2f ns\n",
                tableSize, floorNs);
    record("floor", tableSize, "floor", floorNs);
    std::printf("%-14s %10s %10s %8s %10s %8s %10s %8s %10s\n", "call", "plain", "avx2", "ratio", "sse2", "ratio",
                "portable", "ratio", "avx2/floor");
    for (Form form : {Form::logZ, Form::table, Form::moments}) {
        const Timing plain = timeOnce(big, form, -1);
        const double plainNs = nsPerState(plain.seconds, tableSize);
        record(formName(form), tableSize, "plain", plainNs);
        std::printf("%-14s %10.2f", formName(form), plainNs);
        double widestNs = 0;
        for (SimdTarget t : {SimdTarget::avx2, SimdTarget::sse2, SimdTarget::portable}) {
            if (!exactKernelFor(t)) {
                std::printf(" %10s %8s", "-", "-");
                continue;
            }
            const Timing check = timeOnce(big, form, static_cast<int>(t));
            if (std::memcmp(&check.logZ, &plain.logZ, sizeof(double)) != 0)
                std::printf(" (logZ differs!)");
            const double ns = nsPerState(bestOf(3, big, form, static_cast<int>(t)), tableSize);
            record(formName(form), tableSize, simdTargetName(t), ns);
            if (t == widest)
                widestNs = ns;
            std::printf(" %10.2f %7.1fx", ns, plainNs / ns);
        }
        std::printf(" %9.2fx\n", widestNs / floorNs);
    }

    std::printf("\nlogZ = vorlane(W,b) by n, ns per state (kernel: %s)\n", simdTargetName(widest));
    std::printf("%4s %10s %10s %8s %10s\n", "n", "plain", "kernel", "ratio", "floor");
    for (std::int32_t n = first; n <= last; ++n) {
        const Model m = benchModel(n);
        const double plainNs = nsPerState(timeOnce(m, Form::logZ, -1).seconds, n);
        const double fastNs = nsPerState(bestOf(n <= 20 ? 5 : 2, m, Form::logZ, static_cast<int>(widest)), n);
        const double fl = nsPerState(floorSeconds(n < 20 ? 20 : n), n < 20 ? 20 : n);
        record("logZ", n, "plain", plainNs);
        record("logZ", n, "kernel", fastNs);
        std::printf("%4d %10.2f %10.2f %7.1fx %10.2f\n", n, plainNs, fastNs, plainNs / fastNs, fl);
        std::fflush(stdout);
    }
    if (csv)
        std::fclose(csv);
    return 0;
}
