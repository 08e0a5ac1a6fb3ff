// The gtest side of the host support: one failed call checked in full, and
// the identifiers the list of messages gives.
#include "host_support.h"

#include "listed_messages.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <csignal>

#if !defined(_WIN32)
// Octave's interrupt flag, which the stand-in host defines (the Windows
// modules are built without Octave's headers and never look at it).
extern "C" volatile sig_atomic_t octave_signal_caught;
#endif

namespace mexhost {

std::string listedErrorId(const Plugin& plugin, const std::string& message)
{
    const char* mnemonic = listedErrorMnemonic(message);
    return ising::MessageIdentifier(plugin.name().c_str(), mnemonic ? mnemonic : "unlisted").text();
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
    EXPECT_NE(listedErrorMnemonic(c.message), nullptr) << "this message is missing from core/messages.h";
    EXPECT_EQ(o.id, listedErrorId(plugin, c.message));
    EXPECT_TRUE(o.warnings.empty());
    EXPECT_EQ(o.filledSlots, 0u);
    EXPECT_EQ(o.created, 0u);
    EXPECT_TRUE(o.guardsIntact);
    EXPECT_EQ(mexhost_liveArrays(), liveBefore);
    return o;
}

void expectOutOfMemory(const Plugin& plugin, const Outcome& o)
{
    EXPECT_TRUE(o.ended);
    EXPECT_EQ(o.message, "Insufficient memory");
    EXPECT_EQ(o.id, "isingmex:" + plugin.name() + ":outOfMemory");
    EXPECT_EQ(o.filledSlots, 0u);
    EXPECT_TRUE(o.guardsIntact);
}

#if !defined(_WIN32)
void expectInterruptedCleanly(const Outcome& o, double seconds, double most)
{
    EXPECT_TRUE(o.ended);
    EXPECT_EQ(o.message, "Interrupted");
    EXPECT_EQ(o.filledSlots, 0u);
    EXPECT_EQ(o.stray, 0u);
    EXPECT_EQ(octave_signal_caught, 0);
    EXPECT_LT(seconds, most);
}
#endif

}  // namespace mexhost
