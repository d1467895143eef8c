#include "platform/input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mz {
namespace {

// Keys come out as they went in, in order, whatever their length, however many wait, and
// however reading and pushing alternate (the keys read are dropped from the front on the way).
TEST(Keyboard, KeysComeOutAsTheyWentInInOrder) {
  const std::vector<std::string> kKinds = {"a",        "\r", key::kUp,
                                           "\x95\x5c", "",   std::string(255, 'k')};
  Keyboard keyboard;
  std::vector<std::string> pushed, read;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 40000; ++i) {
      pushed.push_back(kKinds[(i * 7 + round) % kKinds.size()]);
      keyboard.Push(pushed.back());
      if (i % 3 == 0) read.push_back(keyboard.Read());
    }
    while (!keyboard.Empty()) read.push_back(keyboard.Read());
  }
  EXPECT_EQ(read, pushed);
  EXPECT_EQ(keyboard.Read(), "");
  // A text longer than a key's 255 bytes becomes several keys; Clear drops them all.
  keyboard.Push(std::string(300, 'x'));
  EXPECT_EQ(keyboard.Read(), std::string(255, 'x'));
  EXPECT_FALSE(keyboard.Empty());
  keyboard.Clear();
  EXPECT_TRUE(keyboard.Empty());
}

}  // namespace
}  // namespace mz
