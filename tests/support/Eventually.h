#pragma once

// Waiting for something the event loop brings about, in a GoogleTest test.
// QtTest's QTRY_VERIFY reports to QtTest's own log and returns from the test
// function on a timeout, so GoogleTest would count the test as passed;
// these wait the same way (events processed, up to five seconds, returning
// as soon as it holds) and fail the test when the condition never comes.
#include <QTest>
#include <gtest/gtest.h>

#define KYO_EXPECT_EVENTUALLY(condition) \
    EXPECT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(condition); }, 5000)) << "never came: " #condition
#define KYO_ASSERT_EVENTUALLY(condition) \
    ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(condition); }, 5000)) << "never came: " #condition
