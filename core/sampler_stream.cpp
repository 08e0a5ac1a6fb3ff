/*
 * Produces the 64-bit seed that keys the streams, either parsed from decimal text or mixed from
 * two clocks, an address and the module number.
 */
#include "sampler_stream.h"

#include <chrono>
#include <cctype>

namespace ising {

namespace {

// A bijective mixer of 64 bits (the finaliser of splitmix64), so that
// nearby clock readings give unrelated seeds.
std::uint64_t mix64(std::uint64_t x)
{
    // Each xor-shift and each multiplication by an odd constant is invertible modulo 2^64, so
    // distinct inputs never collide.
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
    return x ^ (x >> 31);
}

}  // namespace

bool seedFromSetting(const char* setting, std::uint64_t& seed)
{
    if (setting == nullptr)
        return false;
    const char* c = setting;
    while (std::isspace(static_cast<unsigned char>(*c)))
        ++c;
    std::uint64_t value = 0;
    bool digits = false;
    for (; std::isdigit(static_cast<unsigned char>(*c)); ++c) {
        const std::uint64_t digit = static_cast<std::uint64_t>(*c - '0');
        // Tested before multiplying, because unsigned overflow wraps silently: after
        // 1844674407370955161 a digit 5 passes, giving 2^64 - 1, and a 6 is refused.
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
        digits = true;
    }
    while (std::isspace(static_cast<unsigned char>(*c)))
        ++c;
    // Blank text has no digits, and a sign or inner blank stops short of the terminator; seed is
    // then left unchanged.
    if (!digits || *c != '\0')
        return false;
    seed = value;
    return true;
}

std::uint64_t seedFromClock(SamplerModule module, const void* identity)
{
    const std::uint64_t wall =
        static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    const std::uint64_t steady =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const std::uint64_t where = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(identity));
    std::uint64_t x = mix64(wall);
    x = mix64(x ^ steady);
    x = mix64(x ^ where);
    return mix64(x ^ static_cast<std::uint64_t>(module));
}

}  // namespace ising
