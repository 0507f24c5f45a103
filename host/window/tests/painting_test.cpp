/*
 * Checks the choice between drawing in software and on the graphics hardware. draws_in_software
 * gets the names of device nodes and the value of an override, null when it is unset.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ovra/window/painting.h"

namespace {

using ovra::window::draws_in_software;

TEST(Painting, SoftwareWithoutARenderNodeOrWhenAskedFor) {
  struct Case {
    std::vector<std::string> nodes;
    const char* always_software;
    bool software;
  };
  // Without a render node the answer is software. With renderD128 present the override decides: 1
  // and true force software, while unset, empty, 0, No and false leave the hardware in use.
  const std::vector<Case> cases = {
      {{}, nullptr, true},
      // A display card alone (a virtual machine's) renders nothing for the engine.
      {{"card0", "by-path"}, nullptr, true},
      {{"card0", "renderD128"}, nullptr, false},
      {{"card0", "renderD128"}, "1", true},
      {{"card0", "renderD128"}, "true", true},
      {{"card0", "renderD128"}, "0", false},
      {{"card0", "renderD128"}, "No", false},
      {{"card0", "renderD128"}, "false", false},
      {{"card0", "renderD128"}, "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(draws_in_software(c.nodes, c.always_software), c.software)
        << (c.nodes.empty() ? "no nodes" : c.nodes.back()) << " / " << (c.always_software ? c.always_software : "unset");
}

}  // namespace
