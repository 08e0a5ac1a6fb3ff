// Times the three-way split (isingexact's core) against its floor, one BLAS
// dgemm of 2^n multiply-adds in the shape the split uses, and against the
// exact module's fast kernels (vorlane's fastest path), in one run.
//
//   split_bench [--rounds R] [--csv FILE]
//                                     the floor, logZ and the derivatives at
//                                     n = 36; the derivatives at n = 30 next
//                                     to vorlane's; FILE gets logZ's time per
//                                     state for n = 24, 27, .., 36 (for the
//                                     plot, in exact_bench's columns)
//   split_bench --single N [--logz]   one call with the derivatives (or logZ
//                                     alone) at n = N: its time and the
//                                     process's peak memory
//
// Our threads: every CPU the process may use (at most ISINGMEX_THREADS);
// the BLAS's: its own setting (OPENBLAS_NUM_THREADS).  Each figure is the
// best of R rounds.
#include "blas_gemm.h"
#include "exact_log_partition.h"
#include "split_partition.h"
#include "thread_policy.h"

#include "bench_model.h"

#include <sys/resource.h>

#include <algorithm>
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

using bench::Model;
using bench::benchModel;

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

template <class Call>
double best(int rounds, const Call& call)
{
    double t = 1e300;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        call();
        t = std::min(t, seconds(start));
    }
    return t;
}

// One dgemm of the product's shape: (2^|Y| x 2^|M|) times (2^|M| x 2^|X|).
double gemmFloor(const SplitGroups& g, int rounds)
{
    const std::size_t X = std::size_t{1} << g.size[0], M = std::size_t{1} << g.size[1],
                      Y = std::size_t{1} << g.size[2];
    std::vector<double> H(M * Y, 0.5), G(M * X, 0.25), P(Y * X);
    return best(rounds, [&] { gemm('T', 'N', Y, X, M, H.data(), M, G.data(), M, 0.0, P.data(), Y); });
}

double splitCall(const Model& m, bool moments, int threads, std::int64_t* rescued = nullptr)
{
    const std::size_t n = static_cast<std::size_t>(m.n);
    std::vector<double> DW(moments ? n * n : 0), Db(moments ? n : 0);
    SplitOptions o;
    o.groups = defaultSplitGroups(m.n);
    o.call.threads = threads;
    SplitResult r{{0, 0, 0}, moments ? DW.data() : nullptr, moments ? Db.data() : nullptr, 0};
    if (splitPartition(m.view(), o, r) != CallOutcome::done) {
        std::fprintf(stderr, "split_bench: the call failed (memory)\n");
        std::exit(1);
    }
    if (rescued)
        *rescued = r.rescued;
    return r.logMass[0];
}

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 3;
    int single = 0;
    const char* csv = nullptr;
    bool logzOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--single") == 0 && i + 1 < argc)
            single = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--logz") == 0)
            logzOnly = true;
        else if (std::strcmp(argv[i], "--csv") == 0 && i + 1 < argc)
            csv = argv[++i];
        else {
            std::fprintf(stderr, "usage: split_bench [--rounds R] [--csv FILE] [--single N [--logz]]\n");
            return 2;
        }
    }
    const int threads = callThreadLimit() > 0 ? callThreadLimit() : 1;

    if (single > 0) {
        const Model m = benchModel(single);
        std::int64_t rescued = 0;
        double logZ = 0;
        const double t = best(1, [&] { logZ = splitCall(m, !logzOnly, threads, &rescued); });
        std::printf("case,n,seconds,peak_MiB,predicted_scratch_MiB,logZ\n");
        std::printf("%s,%d,%.3f,%.0f,%.0f,%.12g\n", logzOnly ? "logZ" : "moments", single, t, peakMiB(),
                    static_cast<double>(splitPeakBytes(defaultSplitGroups(single), !logzOnly, threads)) / 1048576.0, logZ);
        return 0;
    }

    std::printf("case,n,seconds,ratio\n");
    const Model m36 = benchModel(36);
    const double floor36 = gemmFloor(defaultSplitGroups(36), rounds);
    std::printf("dgemm floor,36,%.3f,1\n", floor36);
    const double logZ36 = best(rounds, [&] { splitCall(m36, false, threads); });
    std::printf("isingexact logZ,36,%.3f,%.2f\n", logZ36, logZ36 / floor36);
    const double moments36 = best(rounds, [&] { splitCall(m36, true, threads); });
    std::printf("isingexact [logZ DW Db],36,%.3f,%.2f\n", moments36, moments36 / floor36);
    std::fflush(stdout);

    const Model m30 = benchModel(30);
    const double split30 = best(rounds, [&] { splitCall(m30, true, threads); });
    std::vector<std::int32_t> spins(30);
    std::vector<double> DW(900), Db(30);
    const double vorlane30 = best(1, [&] {
        std::fill(DW.begin(), DW.end(), 0.0);
        std::fill(Db.begin(), Db.end(), 0.0);
        MomentSums sums{30, DW.data(), Db.data()};
        exactLogPartition(m30.view(), spins.data(), nullptr, &sums, {threads, nullptr});
    });
    std::printf("isingexact [logZ DW Db],30,%.3f,1\n", split30);
    std::printf("vorlane [logZ DW Db],30,%.3f,%.1f\n", vorlane30, vorlane30 / split30);
    if (csv) {
        std::FILE* out = std::fopen(csv, "w");
        if (!out) {
            std::fprintf(stderr, "split_bench: cannot write %s\n", csv);
            return 1;
        }
        std::fprintf(out, "form,n,code,ns_per_state\n");
        for (int n = 24; n <= 36; n += 3) {
            const Model m = benchModel(n);
            const double t = best(rounds, [&] { splitCall(m, false, threads); });
            std::fprintf(out, "logZ by n,%d,isingexact,%g\n", n, t * 1e9 / std::ldexp(1.0, n));
        }
        std::fclose(out);
    }
    return 0;
}
