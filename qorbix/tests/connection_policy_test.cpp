/*
 * Checks when a request needs a new connection instead of the one left open to its server. The
 * policy is told of each use and asked with a time passed in, so the test moves the clock by
 * adding to t0 and never waits.
 */
#include "qorbix/transport/connection_policy.h"

#include <gtest/gtest.h>

namespace qorbix {
namespace {

using std::chrono::milliseconds;

TEST(ConnectionPolicy, OnlyARequestThatMustNotRepeatAvoidsAnIdleConnection) {
  ConnectionPolicy policy;
  const auto t0 = ConnectionPolicy::Clock::now();
  const std::string a = "https://a:443", b = "https://b:443";
  // Never used: a new connection for what must not be repeated.
  EXPECT_TRUE(policy.NeedsFreshConnection(a, false, t0));
  EXPECT_FALSE(policy.NeedsFreshConnection(a, true, t0));
  policy.Used(a, t0);
  // The limit is inclusive: after 2000 ms idle the connection still serves a request that must not
  // repeat, after 2001 ms it does not. A repeatable request takes it even after a minute.
  struct Case {
    milliseconds idle;
    bool repeatable;
    bool fresh;
  } cases[] = {
      {milliseconds(500), false, false},
      {milliseconds(2000), false, false},
      {milliseconds(2001), false, true},
      {milliseconds(60000), true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(policy.NeedsFreshConnection(a, c.repeatable, t0 + c.idle), c.fresh)
        << c.idle.count() << " ms";
  // Each server has its own connection.
  EXPECT_TRUE(policy.NeedsFreshConnection(b, false, t0));
}

TEST(ConnectionPolicy, OriginIsSchemeHostAndPort) {
  // The path is cut off but a port stays; without one, none is added.
  EXPECT_EQ(OriginOf("https://h:8443/ws/services/LoginCms"), "https://h:8443");
  EXPECT_EQ(OriginOf("https://h"), "https://h");
}

}  // namespace
}  // namespace qorbix
