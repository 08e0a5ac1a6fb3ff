// The gtest side of the host support: one failed call checked in full, and
// the identifiers the list of messages gives.
#include "host_support.h"

#include "messages.h"

#include <gtest/gtest.h>

namespace mexhost {

std::string listedErrorId(const Plugin& plugin, const std::string& message)
{
    return ising::MessageIdentifier(plugin.name().c_str(), ising::errorMnemonic(message.c_str())).text();
}

std::string listedWarningId(const Plugin& plugin, const char* mnemonic)
{
    return ising::MessageIdentifier(plugin.name().c_str(), mnemonic).text();
}

Outcome expectCleanFailure(const Plugin& plugin, const FailedCall& c)
{
    const Arguments a = make(c.arguments);
    const std::size_t liveBefore = mexhost_liveArrays();
    Outcome o = call(plugin, c.nlhs, a.handles());
    EXPECT_TRUE(o.ended);
    EXPECT_EQ(o.message, c.message);
    EXPECT_NE(ising::errorMnemonic(c.message), std::string(ising::unlistedMnemonic))
        << "this message is missing from core/messages.h";
    EXPECT_EQ(o.id, listedErrorId(plugin, c.message));
    EXPECT_TRUE(o.warnings.empty());
    EXPECT_EQ(o.filledSlots, 0u);
    EXPECT_EQ(o.created, 0u);
    EXPECT_TRUE(o.guardsIntact);
    EXPECT_EQ(mexhost_liveArrays(), liveBefore);
    return o;
}

}  // namespace mexhost
