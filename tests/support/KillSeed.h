#pragma once

#include <QString>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>

namespace kyo::test {

// The seed of a test's random kill moments: a new one each run, printed
// (and recorded with the test's result), so that repeated runs reach other
// moments and a failure can be replayed with KYO_KILL_SEED set to it.
inline std::uint32_t killSeed()
{
    bool given = false;
    const std::uint32_t fromEnvironment = qEnvironmentVariable("KYO_KILL_SEED").toUInt(&given);
    const std::uint32_t seed = given ? fromEnvironment : std::random_device{}();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::printf("kill moments of %s.%s: seed %u (KYO_KILL_SEED=%u replays them)\n", info ? info->test_suite_name() : "",
                info ? info->name() : "", seed, seed);
    std::fflush(stdout);
    ::testing::Test::RecordProperty("killSeed", std::to_string(seed));
    return seed;
}

} // namespace kyo::test
