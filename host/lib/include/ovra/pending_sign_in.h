// The sign-in state registered at start-up: the loopback listener that
// `begin_sign_in` opened and `await_sign_in` has not taken yet, if any, with
// the state of the attempt it belongs to, and the stop of the wait that
// runs, if one does. One attempt at a time: a new listener closes the one
// pending and stops the wait, so a second press of Sign in leaves one port
// open, not two. The proof key stays with the page; the host is told the
// state only to know the browser's answer, and the attempt, from others.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ovra/signin/listener.h"

namespace ovra {

struct PendingSignIn {
  std::optional<signin::Listener> listener;
  std::string state;
  std::shared_ptr<signin::WaitStop> waiting;
};

}  // namespace ovra
