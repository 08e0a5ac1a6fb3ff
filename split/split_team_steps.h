// The steps of a split computation's team: every worker takes its share of
// a step, or one worker takes it alone, and all meet at a barrier after
// it; and the team's size for a call.
#ifndef ISING_SPLIT_SPLIT_TEAM_STEPS_H
#define ISING_SPLIT_SPLIT_TEAM_STEPS_H

#include "call_context.h"
#include "split_partition.h"
#include "team_barrier.h"

namespace ising {
namespace split {

// One worker's view of the team.  A step returns false when the call was
// stopped.
class TeamSteps {
public:
    TeamSteps(int worker, int workers, TeamBarrier& barrier, CallControl& control)
        : worker_(worker), workers_(workers), barrier_(barrier), control_(control)
    {
    }
    bool stopRequested() { return control_.stopRequested(); }
    template <class Step>
    bool shared(const Step& step)
    {
        step(worker_, workers_);
        return barrier_.arriveAndWait(workers_, control_);
    }
    template <class Step>
    bool alone(const Step& step)
    {
        if (worker_ == 0)
            step();
        return barrier_.arriveAndWait(workers_, control_);
    }

private:
    int worker_, workers_;
    TeamBarrier& barrier_;
    CallControl& control_;
};

// Enough work for each worker, as the first product's factor and weights
// count it (split_driver.cpp).
int teamSizeFor(const SplitOptions& options);

}  // namespace split
}  // namespace ising

#endif
