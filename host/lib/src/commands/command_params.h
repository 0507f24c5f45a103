// The parameter kinds a handler row is written in, and the two row makers.
//
//   wired<body, Index<"index">, Deck>("get_slide", S)
//   waiting<Index<"index">, Deck>("get_slide", S)
//
// Parameters are taken one after another in the listed order: a channel key
// by the decoder of its kind, a host-supplied one by taking its handle. The
// first that fails is the answer and nothing after it is looked at. A body
// receives the values in the same order (handles as references) and returns
// anything `to_reply` takes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "ovra/command_args.h"
#include "ovra/command_table.h"
#include "ovra/dispatch.h"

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
template <Key K, class T> using Record = ChannelKey<K, T, arg_record<T>>;
template <Key K, class T> using OptionalRecord = ChannelKey<K, std::optional<T>, arg_optional_record<T>>;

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
  return std::apply([](auto&... v) { return to_reply(Body(pass(v)...)); }, values);
}

template <class... P>
Reply run_waiting(Invocation& in) {
  std::tuple<typename P::type...> values;
  std::string failure;
  if (!params::take_all<P...>(in, values, failure)) return Reply::reject(std::move(failure));
  return Reply::reject(waiting_sentence(in.call.name));
}

template <auto Body, class... P>
constexpr CommandRow wired(std::string_view name, CommandRuns runs) {
  return CommandRow{name, runs, &run_wired<Body, P...>, true};
}

template <class... P>
constexpr CommandRow waiting(std::string_view name, CommandRuns runs) {
  return CommandRow{name, runs, &run_waiting<P...>, false};
}

}  // namespace ovra::params
