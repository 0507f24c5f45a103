// The sign-in state registered at start-up: the loopback listener that
// `begin_sign_in` opened and `await_sign_in` has not taken yet, if any. At
// most one is pending; a new one closes the old. The proof key and the
// state stay with the page: the host never sees them.
#pragma once

#include <optional>

#include "ovra/signin/listener.h"

namespace ovra {

struct PendingSignIn {
  std::optional<signin::Listener> listener;
};

}  // namespace ovra
