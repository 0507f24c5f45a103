// The parameter kinds a handler row is written in, and the row maker.
//
//   wired<body, Index<"index">, Deck>("get_slide", S)
//
// Parameters are taken one after another in the listed order: a channel key
// by the decoder of its kind, a host-supplied one by taking its handle or
// service. The first that fails is the answer and nothing after it is looked
// at. A body receives the values in the same order (handles and services as
// references) and returns anything `to_reply` takes.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "ovra/command_args.h"
#include "ovra/command_table.h"
#include "ovra/dispatch.h"
#include "ovra/family_prefs.h"
#include "ovra/launch_path.h"
#include "ovra/platform/keep_awake.h"
#include "ovra/platform/opener.h"
#include "ovra/screenshot_commands.h"
#include "ovra/user_press.h"
#include "ovra/watch/watcher.h"

namespace ovra::params {

// A key written in the row, as a template argument.
template <size_t N>
struct Key {
  char text[N]{};
  constexpr Key(const char (&s)[N]) {
    for (size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

template <Key K, class T, Result<T> (*Read)(const CommandCall&, std::string_view)>
struct ChannelKey {
  using type = T;
  static Result<T> take(Invocation& in) { return Read(in.call, K.view()); }
};

// ---- Channel keys, by kind --------------------------------------------------

template <Key K> using Text = ChannelKey<K, std::string, arg_text>;
template <Key K> using Flag = ChannelKey<K, bool, arg_flag>;
template <Key K> using Number = ChannelKey<K, double, arg_number>;
template <Key K> using Index = ChannelKey<K, uint64_t, arg_index>;
template <Key K> using Signed = ChannelKey<K, int32_t, arg_signed>;
template <Key K> using Small = ChannelKey<K, uint32_t, arg_small>;
template <Key K> using ByteList = ChannelKey<K, Bytes, arg_byte_list>;
template <Key K> using OptionalByteList = ChannelKey<K, std::optional<Bytes>, arg_optional_byte_list>;
template <Key K> using TextList = ChannelKey<K, std::vector<std::string>, arg_text_list>;
template <Key K> using IndexList = ChannelKey<K, std::vector<uint64_t>, arg_index_list>;
template <Key K>
using OptionalTextEntries = ChannelKey<K, std::vector<std::optional<std::string>>, arg_optional_text_entries>;
template <Key K>
using OptionalSmallEntries = ChannelKey<K, std::vector<std::optional<uint32_t>>, arg_optional_small_entries>;
template <Key K> using AnyValue = ChannelKey<K, json::Value, arg_any>;
template <Key K> using OptionalText = ChannelKey<K, std::optional<std::string>, arg_optional_text>;
template <Key K> using OptionalFlag = ChannelKey<K, std::optional<bool>, arg_optional_flag>;
template <Key K> using OptionalNumber = ChannelKey<K, std::optional<double>, arg_optional_number>;
template <Key K> using OptionalF32 = ChannelKey<K, std::optional<float>, arg_optional_f32>;
template <Key K> using OptionalIndex = ChannelKey<K, std::optional<uint64_t>, arg_optional_index>;
template <Key K>
using OptionalTextList = ChannelKey<K, std::optional<std::vector<std::string>>, arg_optional_text_list>;
template <Key K>
using OptionalIndexList = ChannelKey<K, std::optional<std::vector<uint64_t>>, arg_optional_index_list>;
template <Key K, class T> using Record = ChannelKey<K, T, arg_record<T>>;
template <Key K, class T> using OptionalRecord = ChannelKey<K, std::optional<T>, arg_optional_record<T>>;

// An optional flag that the body reads as `Default` when it is absent or null.
template <Key K, bool Default>
struct FlagOr {
  using type = bool;
  static Result<bool> take(Invocation& in) {
    auto r = arg_optional_flag(in.call, K.view());
    if (!r) return r.failure();
    return r->value_or(Default);
  }
};

template <class... P>
bool take_all(Invocation& in, std::tuple<typename P::type...>& values, std::string& failure);

// Several keys read into one record, in the order of its fields.
template <class T, class... Keys>
struct Fields {
  using type = T;
  static Result<T> take(Invocation& in) {
    std::tuple<typename Keys::type...> values;
    std::string failure;
    if (!take_all<Keys...>(in, values, failure)) return fail(std::move(failure));
    return std::apply([](auto&... v) { return T{std::move(v)...}; }, values);
  }
};

// ---- Host-supplied parameters ---------------------------------------------

std::string not_managed(const Invocation& in, std::string_view field);

// The application handle (`app`).
struct App {
  using type = AppHandle*;
  static Result<type> take(Invocation& in);
};

// The calling window (`window`).
struct Window {
  using type = WindowHandle*;
  static Result<type> take(Invocation& in);
};

// The async runtime, for bodies that hand work to its blocking workers.
struct Runtime {
  using type = TaskRuntime*;
  static Result<type> take(Invocation& in);
};

// A state's lock as a handler holds it. The wrapper keeps SharedState<T>
// out of the template arguments, so that rows may name a state whose type
// is only declared so far.
template <class T>
struct StateLock {
  SharedState<T>* lock = nullptr;
};

template <class T, SharedState<T>* HostStates::*Member, Key Field>
struct State {
  using type = StateLock<T>;
  static Result<type> take(Invocation& in) {
    SharedState<T>* s = in.host.states.*Member;
    if (!s) return fail(not_managed(in, Field.view()));
    return StateLock<T>{s};
  }
};

using Deck = State<AppState, &HostStates::app_state, "state">;
using SignIn = State<PendingSignIn, &HostStates::pending_sign_in, "state">;
using Convert = State<ConvertState, &HostStates::convert, "convert">;
using KeepAwake = State<StayAwake, &HostStates::stay_awake, "state">;

// ---- The system's services, which are there for every call ------------------

template <class T, auto Get>
struct Service {
  using type = T;
  static Result<type> take(Invocation&) { return type(Get()); }
};

inline platform::Opener* the_system_opener() { return &platform::system_opener(); }
inline platform::KeepAwake* the_system_keep_awake() { return &platform::system_keep_awake(); }
inline CaptureOpener the_system_capture() { return platform::system_screen_capture; }
inline std::chrono::milliseconds the_screen_settle() { return kScreenSettle; }
inline LoginFullName the_login_name() { return platform::login_full_name; }
inline UserPressGate* the_press_gate() { return &user_press_gate(); }

// The desktop's opener of addresses and folders.
using Opener = Service<platform::Opener*, the_system_opener>;
// The desktop's keep-awake request.
using Awake = Service<platform::KeepAwake*, the_system_keep_awake>;
// The desktop's screen capture, and how long it lets the window get out of
// the way first.
using Capture = Service<CaptureOpener, the_system_capture>;
using Settle = Service<std::chrono::milliseconds, the_screen_settle>;
// The wall clock's time.
using Now = Service<std::chrono::system_clock::time_point, std::chrono::system_clock::now>;
// The program's command line, as the launch bodies read it.
using LaunchArgs = Service<std::vector<std::string>, collect_args>;
// The login's full name, as the system keeps it.
using LoginName = Service<LoginFullName, the_login_name>;
// The gate a real press in the window opens for one slide link.
using PressGate = Service<UserPressGate*, the_press_gate>;

// The file watcher once start-up runs it, else none: the watch bodies then
// do nothing. Handed on as the pointer it is.
struct Watcher {
  using type = watch::Watcher*;
  static Result<type> take(Invocation&);
  static type give(type w) { return w; }
};

// ---- Rows -------------------------------------------------------------------

template <class T>
T&& pass(T& v) {
  return std::move(v);
}
template <class T>
T& pass(T*& handle) {
  return *handle;
}
template <class T>
SharedState<T>& pass(StateLock<T>& s) {
  return *s.lock;
}

// What the body receives for a parameter of kind P.
template <class P, class V>
decltype(auto) give(V& v) {
  if constexpr (requires { P::give(v); }) {
    return P::give(v);
  } else {
    return pass(v);
  }
}

template <class... P>
bool take_all(Invocation& in, std::tuple<typename P::type...>& values, std::string& failure) {
  return [&]<size_t... I>(std::index_sequence<I...>) {
    return ([&] {
      using Param = std::tuple_element_t<I, std::tuple<P...>>;
      auto r = Param::take(in);
      if (!r) {
        failure = r.error();
        return false;
      }
      std::get<I>(values) = std::move(r).value();
      return true;
    }() && ...);
  }(std::index_sequence_for<P...>{});
}

template <auto Body, class... P>
Reply run_wired(Invocation& in) {
  std::tuple<typename P::type...> values;
  std::string failure;
  if (!params::take_all<P...>(in, values, failure)) return Reply::reject(std::move(failure));
  return [&]<size_t... I>(std::index_sequence<I...>) {
    return to_reply(Body(give<P>(std::get<I>(values))...));
  }(std::index_sequence_for<P...>{});
}

template <auto Body, class... P>
constexpr CommandRow wired(std::string_view name, CommandRuns runs) {
  return CommandRow{name, runs, &run_wired<Body, P...>, (std::is_same_v<P, Deck> || ...)};
}

}  // namespace ovra::params
