// Times the two samplers' plain code and their fast kernels side by side in
// one run and prints their ratios, checking on the way that every kernel
// gave the plain bits from the same generator values.
//
//   sampler_bench [--repeats K]
//
// Rows: quessit at n = 100 with 10^4 samples and n = 500 with 10^3 (weights
// in the trusted range, and once more with every weight out of it: the
// log-domain rescue), brimmow at n = 100 with 1000 chains of 100 sweeps.
// Every time is the best of K runs (default 3), the runs of the plain code
// and of the kernels interleaved so that a slow spell of the machine hits
// them alike.
#include "gibbs_sampler.h"
#include "importance_sampler.h"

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
    std::vector<double> W, b, P1;
};

// Couplings N(0, scale^2), asymmetric with a diagonal for quessit and
// symmetric with a zero diagonal for brimmow; biases N(0, 1/n); P1 = 1/2.
Model benchModel(std::int32_t n, double scale, bool symmetric)
{
    std::mt19937_64 rng(static_cast<std::uint64_t>(n) * 131u + 7u);
    std::normal_distribution<double> normal(0.0, 1.0);
    const std::size_t N = static_cast<std::size_t>(n);
    Model m{n, std::vector<double>(N * N), std::vector<double>(N), std::vector<double>(N, 0.5)};
    for (std::size_t j = 0; j < N; ++j)
        for (std::size_t k = 0; k < N; ++k) {
            if (!symmetric)
                m.W[k + j * N] = scale * normal(rng);
            else if (k < j)
                m.W[k + j * N] = m.W[j + k * N] = scale * normal(rng);
        }
    for (double& v : m.b)
        v = normal(rng) / std::sqrt(static_cast<double>(n));
    return m;
}

struct Row {
    const char* name;
    Model model;
    std::int32_t nsamples, nsweeps;  // nsweeps < 0: quessit
};

struct Run {
    double seconds;
    std::vector<double> DW, Db;
};

// One call; `target` < 0 is the plain code.
Run runOnce(const Row& row, int target)
{
    const Model& m = row.model;
    const std::size_t n = static_cast<std::size_t>(m.n);
    Run r{0.0, std::vector<double>(n * n), std::vector<double>(n)};
    std::vector<std::int32_t> spins(n);
    const IsingModel model{m.n, m.W.data(), m.b.data()};
    const MomentSums sums{m.n, r.DW.data(), r.Db.data()};
    std::srand(12345u);
    const auto start = std::chrono::steady_clock::now();
    if (row.nsweeps < 0) {
        if (target < 0)
            importanceSamplePlain(model, m.P1.data(), row.nsamples, spins.data(), sums);
        else
            importanceSampleOn(static_cast<SimdTarget>(target), model, m.P1.data(), row.nsamples, spins.data(), sums);
    } else {
        if (target < 0)
            gibbsSamplePlain(model, m.P1.data(), row.nsamples, row.nsweeps, spins.data(), sums);
        else
            gibbsSampleOn(static_cast<SimdTarget>(target), model, m.P1.data(), row.nsamples, row.nsweeps,
                          spins.data(), sums);
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(std::isnan(a[i]) && std::isnan(b[i])) && std::memcmp(&a[i], &b[i], sizeof(double)) != 0)
            return false;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int repeats = 3;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--repeats") == 0 && i + 1 < argc)
            repeats = std::atoi(argv[++i]);

    const double tiny = 1e-3;  // keeps exp(E - M) / q inside [2^-600, 2^600] at n = 500
    const Row rows[] = {
        {"quessit n=100, 10^4 samples", benchModel(100, 1.0 / std::sqrt(100.0), false), 10000, -1},
        {"quessit n=500, 10^3 samples", benchModel(500, tiny, false), 1000, -1},
        {"quessit n=500, 10^3 samples, rescue", benchModel(500, 1.0 / std::sqrt(500.0), false), 1000, -1},
        {"brimmow n=100, 1000 chains x 100 sweeps", benchModel(100, 1.0 / std::sqrt(100.0), true), 1000, 100},
    };

    std::printf("best of %d runs; ratio = plain / kernel; bits compared with the plain code\n", repeats);
    for (const Row& row : rows) {
        std::vector<int> targets;
        for (SimdTarget t : allSimdTargets)
            if (cpuRunsSimdTarget(t))
                targets.push_back(static_cast<int>(t));
        double bestPlain = 1e300;
        std::vector<double> best(targets.size(), 1e300);
        std::vector<bool> same(targets.size(), true);
        for (int rep = 0; rep < repeats; ++rep) {
            const Run plain = runOnce(row, -1);
            bestPlain = plain.seconds < bestPlain ? plain.seconds : bestPlain;
            for (std::size_t i = 0; i < targets.size(); ++i) {
                const Run fast = runOnce(row, targets[i]);
                best[i] = fast.seconds < best[i] ? fast.seconds : best[i];
                same[i] = same[i] && sameBits(plain.DW, fast.DW) && sameBits(plain.Db, fast.Db);
            }
        }
        std::printf("\n%s\n  %-9s %9.4f s\n", row.name, "plain", bestPlain);
        for (std::size_t i = 0; i < targets.size(); ++i)
            std::printf("  %-9s %9.4f s  %6.2fx  %s\n", simdTargetName(static_cast<SimdTarget>(targets[i])), best[i],
                        bestPlain / best[i], same[i] ? "same bits" : "DIFFERENT BITS");
    }
    return 0;
}
