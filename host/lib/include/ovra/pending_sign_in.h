// The sign-in state registered at start-up: empty while no sign-in is under
// way. The account sign-in keeps its listener and proof key here once it
// starts one.
#pragma once

namespace ovra {

struct PendingSignIn {};

}  // namespace ovra
