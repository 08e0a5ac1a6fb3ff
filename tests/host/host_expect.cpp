// The gtest side of the host support: one failed call checked in full.
#include "host_support.h"

#include <gtest/gtest.h>

namespace mexhost {

Outcome expectCleanFailure(const Plugin& plugin, const FailedCall& c)
{
    const Arguments a = make(c.arguments);
    const std::size_t liveBefore = mexhost_liveArrays();
    Outcome o = call(plugin, c.nlhs, a.handles());
    EXPECT_TRUE(o.ended);
    EXPECT_EQ(o.message, c.message);
    EXPECT_EQ(o.filledSlots, 0u);
    EXPECT_EQ(o.created, 0u);
    EXPECT_TRUE(o.guardsIntact);
    EXPECT_EQ(mexhost_liveArrays(), liveBefore);
    return o;
}

}  // namespace mexhost
