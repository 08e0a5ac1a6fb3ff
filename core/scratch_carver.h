// The scratch of a call as one allocation cut into regions.  Each part's
// regions are one list, a layout function over a ScratchCarver: run over no
// area it adds up the part's size, run over the area it hands out the
// regions, so that the size and the carving cannot disagree.
#ifndef ISING_CORE_SCRATCH_CARVER_H
#define ISING_CORE_SCRATCH_CARVER_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace ising {

// Every region starts on its own cache line, so that no worker's writes
// share a line with another's, and vector loads of a region's start are
// aligned.
constexpr std::size_t scratchAlignment = 64;

// Hands out the regions of one scratch area one after the other, each on
// whole 64-byte lines.  Over a null area it only adds up the sizes.
class ScratchCarver {
public:
    explicit ScratchCarver(void* area)
        : next_(area ? reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(area) + scratchAlignment - 1) /
                                               scratchAlignment * scratchAlignment)
                     : nullptr)
    {
    }

    template <class T>
    T* take(std::ptrdiff_t count)
    {
        const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(T);
        const std::size_t lines = (bytes + scratchAlignment - 1) / scratchAlignment * scratchAlignment;
        T* region = next_ ? reinterpret_cast<T*>(next_ + used_) : nullptr;
        used_ += lines;
        return region;
    }

    // Passes over regions laid out by another list (see TeamScratch).
    void skip(std::size_t bytes) { used_ += bytes; }

    std::size_t bytesTaken() const { return used_; }

private:
    char* next_;
    std::size_t used_ = 0;
};

// The bytes the regions of one layout function take.
template <class LayOut>
std::size_t layoutBytes(const LayOut& layOut)
{
    ScratchCarver sizing(nullptr);
    layOut(sizing);
    return sizing.bytesTaken();
}

// One malloc'd area, freed with its owner.
class ScratchArea {
public:
    ScratchArea() = default;
    ScratchArea(const ScratchArea&) = delete;
    ScratchArea& operator=(const ScratchArea&) = delete;
    ~ScratchArea() { std::free(area_); }

    // False when the bytes cannot be had; the area then holds nothing.
    bool allocate(std::size_t bytes)
    {
        std::free(area_);
        area_ = std::malloc(bytes);
        return area_ != nullptr;
    }

    void* get() const { return area_; }

    // Frees the area now: before a call ends by a path that may run no
    // destructor (a host's jump back into itself).
    void release()
    {
        std::free(area_);
        area_ = nullptr;
    }

private:
    void* area_ = nullptr;
};

// A call's scratch in parts: a part shared by the call, then one part per
// worker, each laid out by its one function (a callable taking a
// ScratchCarver& and returning the part's view).  Allocate it once the team
// is known (runTeam's prepare step), for the workers actually started.
template <class SharedLayOut, class WorkerLayOut>
class TeamScratch {
public:
    TeamScratch(SharedLayOut shared, WorkerLayOut worker)
        : sharedLayOut_(shared), workerLayOut_(worker), sharedBytes_(layoutBytes(shared)),
          workerBytes_(layoutBytes(worker))
    {
    }

    // Bytes of the area for `workers`, the slack for its alignment included.
    std::size_t bytes(int workers) const
    {
        return sharedBytes_ + static_cast<std::size_t>(workers > 0 ? workers : 0) * workerBytes_ + scratchAlignment;
    }

    bool allocate(int workers)
    {
        workers_ = area_.allocate(bytes(workers)) ? workers : 0;
        return workers_ > 0;
    }

    // Workers the area holds parts for (0 before allocate).
    int workers() const { return workers_; }

    auto shared() const
    {
        ScratchCarver carve(area_.get());
        return sharedLayOut_(carve);
    }

    auto worker(int w) const
    {
        ScratchCarver carve(area_.get());
        carve.skip(sharedBytes_ + static_cast<std::size_t>(w) * workerBytes_);
        return workerLayOut_(carve);
    }

private:
    SharedLayOut sharedLayOut_;
    WorkerLayOut workerLayOut_;
    std::size_t sharedBytes_, workerBytes_;
    ScratchArea area_;
    int workers_ = 0;
};

template <class SharedLayOut, class WorkerLayOut>
TeamScratch<SharedLayOut, WorkerLayOut> makeTeamScratch(SharedLayOut shared, WorkerLayOut worker)
{
    return TeamScratch<SharedLayOut, WorkerLayOut>(shared, worker);
}

}  // namespace ising

#endif
