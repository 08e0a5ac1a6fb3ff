// Times the two samplers side by side in one run and prints the ratios to
// the baseline, the plain one-at-a-time code with the C library's rand()
// that the plug-ins ran before they had their own generator: the plain code
// on its streams, every fast kernel on one thread, and the widest kernel on
// 2 threads and on every usable CPU.  Every fast run is checked bit for bit
// against the plain code on the same streams.
//
//   sampler_bench [--repeats K] [--only TEXT] [--threads-csv FILE]
//
// Rows: quessit at n = 100 with 10^4 samples, n = 500 with 10^3 (weights
// in the trusted range, and once more with every weight out of it: the
// log-domain rescue) and n = 500 with 10^4, brimmow at n = 100 with 1000 chains of 100 sweeps;
// then calls of about a millisecond: quessit at n = 100 with 2000 samples,
// brimmow at n = 100 with 64 chains of 10 sweeps and at n = 20 with 200 of
// 20.
// Every time is the best of K runs (default 3), the runs interleaved so
// that a slow spell of the machine hits them alike.  --only keeps the rows
// whose name holds TEXT; --threads-csv also times the widest kernel on 1,
// 2, 4, ... threads and every usable CPU and writes its speed-ups to FILE.
#include "gibbs_sampler.h"
#include "importance_sampler.h"
#include "rand_baseline.h"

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

// One way of running a row.
struct Way {
    std::string name;
    int target;   // -2: the rand() baseline, -1: the plain code, else a SimdTarget
    int threads;
};

const CallStreams benchStreams{12345u, SamplerModule::quessit, 0};

Run runOnce(const Row& row, const Way& way)
{
    const Model& m = row.model;
    const std::size_t n = static_cast<std::size_t>(m.n);
    Run r{0.0, std::vector<double>(n * n), std::vector<double>(n)};
    std::vector<std::int32_t> spins(n);
    const IsingModel model{m.n, m.W.data(), m.b.data()};
    const MomentSums sums{m.n, r.DW.data(), r.Db.data()};
    const bool gibbs = row.nsweeps >= 0;
    CallStreams streams = benchStreams;
    streams.module = gibbs ? SamplerModule::brimmow : SamplerModule::quessit;
    const SamplerRun run{streams, {way.threads, nullptr}};
    std::srand(12345u);
    const auto start = std::chrono::steady_clock::now();
    if (!gibbs) {
        if (way.target == -2)
            baseline::importanceSampleRand(model, m.P1.data(), row.nsamples, spins.data(), sums);
        else if (way.target == -1)
            importanceSamplePlain(model, m.P1.data(), row.nsamples, streams, spins.data(), sums);
        else
            importanceSampleOn(static_cast<SimdTarget>(way.target), model, m.P1.data(), row.nsamples, run,
                               spins.data(), sums);
    } else {
        if (way.target == -2)
            baseline::gibbsSampleRand(model, m.P1.data(), row.nsamples, row.nsweeps, spins.data(), sums);
        else if (way.target == -1)
            gibbsSamplePlain(model, m.P1.data(), row.nsamples, row.nsweeps, streams, spins.data(), sums);
        else
            gibbsSampleOn(static_cast<SimdTarget>(way.target), model, m.P1.data(), row.nsamples, row.nsweeps, run,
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

// A row's name as one CSV field: its commas become semicolons.
std::string csvField(const char* name)
{
    std::string field(name);
    for (char& c : field)
        c = c == ',' ? ';' : c;
    return field;
}

struct Options {
    int repeats = 3;
    const char* only = "";             // rows whose name holds this text
    const char* threadsCsv = nullptr;  // the thread sweep's figures
};

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--repeats") == 0)
            o.repeats = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--only") == 0)
            o.only = argv[++i];
        else if (std::strcmp(argv[i], "--threads-csv") == 0)
            o.threadsCsv = argv[++i];
    }
    return o;
}

// The ways of the table: the baseline, the plain code, every kernel on one
// thread, the widest on 2 threads and on every usable CPU.
std::vector<Way> tableWays(int cpus)
{
    std::vector<Way> ways = {{"rand()", -2, 1}, {"plain", -1, 1}};
    for (SimdTarget t : allSimdTargets)
        if (cpuRunsSimdTarget(t))
            ways.push_back({simdTargetName(t), static_cast<int>(t), 1});
    const int widest = static_cast<int>(widestSimdTarget());
    ways.push_back({std::string(simdTargetName(widestSimdTarget())) + " x2", widest, 2});
    if (cpus > 2)
        ways.push_back({std::string(simdTargetName(widestSimdTarget())) + " x" + std::to_string(cpus), widest, cpus});
    return ways;
}

// The widest kernel on 1, 2, 4, ... threads and on every usable CPU, after
// the plain code (whose bits they are checked against).
std::vector<Way> sweepWays(int cpus)
{
    const int widest = static_cast<int>(widestSimdTarget());
    std::vector<Way> ways = {{"plain", -1, 1}};
    for (int t = 1; t < cpus; t *= 2)
        ways.push_back({std::to_string(t), widest, t});
    ways.push_back({std::to_string(cpus), widest, cpus});
    return ways;
}

// Best time of each way over `repeats` interleaved rounds; `same[i]`: way
// i gave the bits of way `reference` every time.
std::vector<double> bestTimes(const Row& row, const std::vector<Way>& ways, int repeats, std::size_t reference,
                              std::vector<bool>& same)
{
    std::vector<double> best(ways.size(), 1e300);
    same.assign(ways.size(), true);
    for (int rep = 0; rep < repeats; ++rep) {
        std::vector<Run> runs;
        for (const Way& way : ways)
            runs.push_back(runOnce(row, way));
        for (std::size_t i = 0; i < ways.size(); ++i) {
            best[i] = runs[i].seconds < best[i] ? runs[i].seconds : best[i];
            if (ways[i].target >= 0)
                same[i] = same[i] && sameBits(runs[reference].DW, runs[i].DW) &&
                          sameBits(runs[reference].Db, runs[i].Db);
        }
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    const double tiny = 1e-3;  // keeps exp(E - M) / q inside [2^-600, 2^600] at n = 500
    const Row rows[] = {
        {"quessit n=100, 10^4 samples", benchModel(100, 1.0 / std::sqrt(100.0), false), 10000, -1},
        {"quessit n=500, 10^3 samples", benchModel(500, tiny, false), 1000, -1},
        {"quessit n=500, 10^3 samples, rescue", benchModel(500, 1.0 / std::sqrt(500.0), false), 1000, -1},
        // Large enough to split: where two threads must give nearly twice one.
        {"quessit n=500, 10^4 samples", benchModel(500, tiny, false), 10000, -1},
        {"brimmow n=100, 1000 chains x 100 sweeps", benchModel(100, 1.0 / std::sqrt(100.0), true), 1000, 100},
        // Calls of about a millisecond, where more threads must not lose.
        {"quessit n=100, 2000 samples", benchModel(100, 1.0 / std::sqrt(100.0), false), 2000, -1},
        {"brimmow n=100, 64 chains x 10 sweeps", benchModel(100, 1.0 / std::sqrt(100.0), true), 64, 10},
        {"brimmow n=20, 200 chains x 20 sweeps", benchModel(20, 1.0 / std::sqrt(20.0), true), 200, 20},
    };

    const int cpus = usableCpuCount();
    const std::vector<Way> ways = tableWays(cpus);
    std::printf("best of %d runs; ratio = rand() baseline / time; bits compared with the plain code; %d usable CPUs\n",
                options.repeats, cpus);
    for (const Row& row : rows) {
        if (!std::strstr(row.name, options.only))
            continue;
        std::vector<bool> same;
        const std::vector<double> best = bestTimes(row, ways, options.repeats, 1, same);
        std::printf("\n%s\n", row.name);
        for (std::size_t i = 0; i < ways.size(); ++i)
            std::printf("  %-10s %9.4f s  %7.2fx  %s\n", ways[i].name.c_str(), best[i], best[0] / best[i],
                        ways[i].target < 0 ? "" : same[i] ? "same bits" : "DIFFERENT BITS");
    }
    if (!options.threadsCsv)
        return 0;

    // Speed-up over one thread of the widest kernel, by thread count.
    std::FILE* csv = std::fopen(options.threadsCsv, "w");
    if (!csv)
        return 1;
    std::fprintf(csv, "call,threads,seconds,speedup\n");
    const std::vector<Way> sweep = sweepWays(cpus);
    std::printf("\nthreads (widest kernel; speed-up over 1 thread)\n");
    for (const Row& row : rows) {
        if (!std::strstr(row.name, options.only))
            continue;
        std::vector<bool> same;
        const std::vector<double> best = bestTimes(row, sweep, options.repeats, 0, same);
        std::printf("%s\n", row.name);
        for (std::size_t i = 1; i < sweep.size(); ++i) {
            std::printf("  %3s threads %9.4f s  %6.2fx  %s\n", sweep[i].name.c_str(), best[i], best[1] / best[i],
                        same[i] ? "same bits" : "DIFFERENT BITS");
            std::fprintf(csv, "%s,%d,%.6f,%.4f\n", csvField(row.name).c_str(), sweep[i].threads, best[i],
                         best[1] / best[i]);
        }
    }
    std::fclose(csv);
    return 0;
}
