/*
 * Takes calls through the command layer and checks the reply each one gets. A test builds a call
 * from a name and JSON text or bytes, moves it into dispatch_command, spawn_command_task or
 * run_handler together with a host, and reads the reply from the answers object it kept. The first
 * table covers name lookup, argument decoding and refusals; later tests cover the command table,
 * tasks in flight and bodies that throw while holding a state. A sync command has answered when
 * dispatch returns, while an async one has to be waited for unless the runtime is stopped or
 * absent.
 */
#include "ovra/dispatch.h"

#include <algorithm>
#include <future>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../src/commands/command_params.h"
#include "command_fakes.h"
#include "ovra/command_table.h"
#include "temp_home.h"

namespace {

using namespace ovra;
using ovra::testing::Answer;
using ovra::testing::make_bytes_call;
using ovra::testing::make_call;

// The states that exist so far, registered as start-up registers them.
struct RegisteredHost {
  // Members are destroyed in reverse order, so the runtime goes before the two states its tasks
  // work on. Keep the states declared above it.
  SharedState<AppState> app;
  SharedState<ConvertState> convert;
  TaskRuntime runtime{8};
  // Holds pointers to the sibling members above, so it is usable only while this RegisteredHost
  // stays alive and in place.
  CommandHost host;
  RegisteredHost() {
    host.states.app_state = &app;
    host.states.convert = &convert;
    host.runtime = &runtime;
  }
};

// Builds the full text of an argument refusal. The tests compare it character for character, so a
// change of wording in the command layer has to be repeated here.
std::string invalid(const std::string& key, const std::string& command, const std::string& reason) {
  return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

// An absent key is reported inside the general refusal, so both names appear twice: missing("key",
// "get_setting") gives "invalid args `key` for command `get_setting`: command get_setting missing
// required key key".
std::string missing(const std::string& key, const std::string& command) {
  return invalid(key, command, "command " + command + " missing required key " + key);
}

// The field is the name of the command's own parameter for the state, not the state's type:
// deck_origin reports `state`, while convert_job reports `convert`.
std::string unmanaged(const std::string& field, const std::string& command) {
  return "state not managed for field `" + field + "` on command `" + command +
         "`. Register the state in the HostStates handed to the command layer at start-up, before the "
         "window event loop runs.";
}

// A null pointer selects make_bytes_call. It differs from the text "null", which is a JSON
// argument and goes through make_call: for get_setting the first is refused as a bytes payload,
// the second as a missing key.
const char* const kBytes = nullptr;
enum class Host { registered, bare };

// One call and its expected outcome. When matched is false, kind and text are not looked at,
// because no answer may exist. For a bytes answer only the kind and the empty text are compared
// here; the payload is checked in the byte argument test further down.
struct Case {
  std::string name;
  const char* args;  // the page's JSON text, or kBytes for a byte buffer
  Host host;
  // The expected return of dispatch_command, which tells whether the name was found and not
  // whether the command succeeded. Rows with refused arguments therefore still have true here.
  bool matched;
  Answer::Kind kind;
  std::string text;
};

// The complete reply of list_model_library, compared as text. The order of the models, the order
// of the keys and the lack of spaces all count, so adding a model means adding it here at the same
// position.
const std::string kModels =
    R"([{"id":"cube","name":"Cube","category":"Primitives"},)"
    R"({"id":"sphere","name":"Sphere","category":"Primitives"},)"
    R"({"id":"cylinder","name":"Cylinder","category":"Primitives"},)"
    R"({"id":"cone","name":"Cone","category":"Primitives"},)"
    R"({"id":"pyramid","name":"Pyramid","category":"Primitives"},)"
    R"({"id":"torus","name":"Torus","category":"Primitives"},)"
    R"({"id":"arrow","name":"Arrow","category":"Diagram"},)"
    R"({"id":"pin","name":"Map pin","category":"Diagram"},)"
    R"({"id":"person","name":"Person","category":"Figures"},)"
    R"({"id":"car","name":"Car","category":"Figures"},)"
    R"({"id":"tree","name":"Tree","category":"Figures"},)"
    R"({"id":"building","name":"Building","category":"Figures"}])";

TEST(Dispatch, OneCallEachByNameKeysAndKinds) {
  const auto R = Host::registered;
  // A host without states shows which commands need one and when that is noticed. With
  // {"on":true}, set_stay_awake gets as far as the absent state; with {} it is refused for the
  // missing `on` first, so that argument is decoded before the state is looked up.
  const auto B = Host::bare;
  const auto json = Answer::json;
  const auto rej = Answer::reject;
  // Shared start of the refusals for numbers that are read as floating point. The reply prints the
  // value and not the spelling, so 1e0 appears as `1.0`. The largest 64-bit index,
  // 18446744073709551615, still decodes, but one more no longer fits an integer and appears as
  // `1.8446744073709552e19`. By contrast 2147483648 is an integer that is merely too big for i32,
  // so it gets the "invalid value: integer" wording.
  const std::string frac = "invalid type: floating point ";
  // The order of the rows matters for the settings. uiTheme is first read as null, then set to
  // "dark" and read back as "dark", then set to null and read as null again. Moving one of these
  // rows, or adding another that writes uiTheme, changes what the later reads must expect.
  const Case cases[] = {
      // Names match exactly or not at all; nothing of the host runs.
      {"Get_setting", R"({"key":"uiTheme"})", R, false, rej, ""},
      {"get_setting ", R"({"key":"uiTheme"})", R, false, rej, ""},
      {"", "{}", R, false, rej, ""},
      {"save_as_odsl_", "{}", R, false, rej, ""},
      {"plugin:dialog|open", "{}", R, false, rej, ""},
      // Missing keys, nulls and keys the command does not declare.
      {"get_setting", "{}", R, true, rej, missing("key", "get_setting")},
      {"get_setting", "null", R, true, rej, missing("key", "get_setting")},
      {"get_setting", R"({"key":null})", R, true, rej,
       invalid("key", "get_setting", "invalid type: null, expected a string")},
      {"get_setting", R"({"state":5,"app":1,"window":2,"convert":3,"key":"uiTheme"})", R, true, json, "null"},
      {"set_setting", R"({"key":"uiTheme"})", R, true, rej, missing("value", "set_setting")},
      {"set_setting", R"({"key":"uiTheme","value":"dark","app":null})", R, true, json, "null"},
      {"get_setting", R"({"key":"uiTheme"})", R, true, json, R"("dark")"},
      {"set_setting", R"({"key":"uiTheme","value":null})", R, true, json, "null"},
      {"get_setting", R"({"key":"uiTheme"})", R, true, json, "null"},
      {"name_in_documents_set", R"({"on":"no"})", R, true, rej,
       invalid("on", "name_in_documents_set", "invalid type: string \"no\", expected a boolean")},
      {"name_in_documents_set", R"({"on":false})", R, true, json, "null"},
      {"name_in_documents_get", kBytes, R, true, json, "false"},
      {"launch_refusal", "{}", B, true, json, "null"},
      {"get_initial_path", R"({"path":"/"})", R, true, json, "null"},
      {"deck_origin", "{}", R, true, json, "null"},
      {"deck_origin", "{}", B, true, rej, unmanaged("state", "deck_origin")},
      // A body's failure is the answer, unchanged.
      {"set_setting", R"({"key":"accountSite","value":"https://x.example"})", R, true, rej,
       "That setting is not available to the window."},
      {"titlebar_set_max_button", R"({"x":0,"y":0,"width":0})", R, true, rej,
       missing("height", "titlebar_set_max_button")},
      {"add_slide", R"({"after_index":0,"html":"","title":""})", R, true, rej, missing("afterIndex", "add_slide")},
      // Whole numbers by how they were written, and their ranges. An index
      // that decodes moves on to the deck handle.
      {"get_slide", R"({"index":2})", R, true, rej, "No presentation loaded"},
      {"get_slide", R"({"index":18446744073709551615})", R, true, rej, "No presentation loaded"},
      {"get_slide", R"({"index":2.0})", R, true, rej, invalid("index", "get_slide", frac + "`2.0`, expected usize")},
      {"get_slide", R"({"index":1e0})", R, true, rej, invalid("index", "get_slide", frac + "`1.0`, expected usize")},
      {"get_slide", R"({"index":18446744073709551616})", R, true, rej,
       invalid("index", "get_slide", frac + "`1.8446744073709552e19`, expected usize")},
      {"get_slide", R"({"index":"2"})", R, true, rej,
       invalid("index", "get_slide", "invalid type: string \"2\", expected usize")},
      {"get_slide", R"({"index":null})", R, true, rej,
       invalid("index", "get_slide", "invalid type: null, expected usize")},
      {"get_slide", R"({"index":-1})", R, true, rej,
       invalid("index", "get_slide", "invalid value: integer `-1`, expected usize")},
      {"get_slide", "{}", R, true, rej, missing("index", "get_slide")},
      {"set_slide_cue", R"({"index":1.5,"seconds":2.5})", R, true, rej,
       invalid("index", "set_slide_cue", frac + "`1.5`, expected usize")},
      {"set_slide_cue", R"({"index":0,"seconds":"2.5"})", R, true, rej,
       invalid("seconds", "set_slide_cue", "invalid type: string \"2.5\", expected f64")},
      {"add_slide", R"({"afterIndex":2147483648,"html":"","title":""})", R, true, rej,
       invalid("afterIndex", "add_slide", "invalid value: integer `2147483648`, expected i32")},
      {"add_slide", R"({"afterIndex":-2147483649,"html":"","title":""})", R, true, rej,
       invalid("afterIndex", "add_slide", "invalid value: integer `-2147483649`, expected i32")},
      {"add_slide", R"({"afterIndex":-1,"html":"","title":""})", R, true, rej, "No presentation loaded"},
      {"save_slide", R"({"index":0,"html":"","title":"","transitionEdited":"yes"})", R, true, rej,
       invalid("transitionEdited", "save_slide", "invalid type: string \"yes\", expected a boolean")},
      {"add_pptx_transitions", R"({"data":[],"transitions":[null],"advanceMs":[4294967296]})", R, true, rej,
       invalid("advanceMs", "add_pptx_transitions", "invalid value: integer `4294967296`, expected u32")},
      {"add_pptx_transitions", R"({"data":[],"transitions":[null],"advanceMs":[-1]})", R, true, rej,
       invalid("advanceMs", "add_pptx_transitions", "invalid value: integer `-1`, expected u32")},
      {"add_pptx_transitions", R"({"data":[],"transitions":[null],"advanceMs":[1.5]})", R, true, rej,
       invalid("advanceMs", "add_pptx_transitions", frac + "`1.5`, expected u32")},
      {"add_pptx_transitions", R"({"data":[],"transitions":[null,"fade"],"advanceMs":[null,5000]})", R, true, rej,
       "Not a readable .pptx: i/o error: not a readable zip package: the file is too short"},
      // Byte lists.
      {"add_pdf_presentation_features", R"({"data":[0,255]})", R, true, rej, "No presentation loaded"},
      {"add_pdf_presentation_features", R"({"data":[0],"slides":[-1]})", R, true, rej,
       invalid("slides", "add_pdf_presentation_features", "invalid value: integer `-1`, expected usize")},
      {"add_pdf_presentation_features", R"({"data":[256]})", R, true, rej,
       invalid("data", "add_pdf_presentation_features", "invalid value: integer `256`, expected u8")},
      {"add_pdf_presentation_features", R"({"data":[1.5]})", R, true, rej,
       invalid("data", "add_pdf_presentation_features", frac + "`1.5`, expected u8")},
      {"add_pdf_presentation_features", R"({"data":"AP8="})", R, true, rej,
       invalid("data", "add_pdf_presentation_features", "invalid type: string \"AP8=\", expected a sequence")},
      {"add_pdf_presentation_features", R"({"data":[0],"autoAdvanceSeconds":"5"})", R, true, rej,
       invalid("autoAdvanceSeconds", "add_pdf_presentation_features", "invalid type: string \"5\", expected f32")},
      // Records, read by their own readers.
      {"set_deck_fields", R"({"fields":null})", R, true, rej,
       invalid("fields", "set_deck_fields", "invalid type: null, expected struct DeckFields")},
      {"set_slide_size", R"({"size":[]})", R, true, rej,
       invalid("size", "set_slide_size", "invalid type: sequence, expected struct SlideSize")},
      {"update_manifest_metadata", R"({"tags":[1]})", R, true, rej,
       invalid("tags", "update_manifest_metadata", "invalid type: integer `1`, expected a string")},
      {"update_manifest_metadata", R"({"theme":"red"})", R, true, rej,
       invalid("theme", "update_manifest_metadata", "invalid type: string \"red\", expected struct Theme")},
      {"add_pptx_comments", R"({"data":[],"comments":[[["a","b","c","d",false,null,"g"]]]})", R, true, rej,
       invalid("comments", "add_pptx_comments", "invalid length 7, expected fewer elements in array")},
      {"add_pptx_comments", R"({"data":[],"comments":[[["a","b","c"]]]})", R, true, rej,
       invalid("comments", "add_pptx_comments", "invalid length 3, expected struct Out with 6 elements")},
      {"add_pptx_comments", R"({"data":[],"comments":[[["a","b","c","d"]],[]]})", R, true, rej,
       "Not a readable .pptx: i/o error: not a readable zip package: the file is too short"},
      // No comment at all: the bytes back as they came, not even opened, as
      // a byte buffer.
      {"add_pptx_comments", R"({"data":[1,2],"comments":[[],[]]})", R, true, Answer::bytes, ""},
      {"convert_done", R"({"outcome":{"pages":1}})", R, true, rej,
       invalid("outcome", "convert_done", "missing field `ok`")},
      {"convert_done", R"({"outcome":[true,1]})", R, true, rej, "this is not a conversion"},
      // Raw bytes instead of an argument object.
      {"get_setting", kBytes, R, true, rej,
       invalid("key", "get_setting",
               "command get_setting expected a value for key key but the IPC call used a bytes payload")},
      {"clear_macos_quarantine", kBytes, R, true, json, R"("not macOS")"},
      {"can_update_in_place", kBytes, R, true, json, "true"},
      // Host-supplied handles come in their place in the order.
      {"file_watch", "{}", B, true, rej, unmanaged("state", "file_watch")},
      {"convert_job", "{}", B, true, rej, unmanaged("convert", "convert_job")},
      {"set_stay_awake", R"({"on":true})", B, true, rej, unmanaged("state", "set_stay_awake")},
      {"set_stay_awake", "{}", B, true, rej, missing("on", "set_stay_awake")},
      // Answers that need no other body, whatever the arguments.
      {"can_update_in_place", "null", B, true, json, "true"},
      {"can_update_in_place", "[1]", B, true, json, "true"},
      {"titlebar_default", "{}", B, true, json, "true"},
      {"titlebar_appearance", R"({"platform":"windows"})", B, true, json,
       R"({"platform":"linux","style":"system","layout":":minimize,maximize,close","icons":{},"cornerRadius":0})"},
      {"list_model_library", "{}", B, true, json, kModels},
  };
  // Made once for the whole table, outside the loop, so that a setting written by one row is still
  // there for the next although the host is rebuilt in between.
  ovra::testing::TempHome home;
  for (const Case& c : cases) {
    // A new host for each row keeps a deck, a conversion or a poisoned lock from reaching the next
    // row. Both hosts are built each time, and the row picks one of them at dispatch.
    RegisteredHost registered;
    CommandHost bare;
    auto made = c.args ? make_call(c.name, c.args) : make_bytes_call(c.name, {0, 1});
    // The app pointer is copied before the call is moved away, since made.call can't be relied on
    // after that. The cast has no run-time check: it holds only as long as make_call and
    // make_bytes_call put a FakeApp into calls that are given no app.
    auto app = std::static_pointer_cast<ovra::testing::FakeApp>(made.call.app);
    bool matched = dispatch_command(std::move(made.call), c.host == Host::bare ? bare : registered.host);
    // The brackets make an empty name, or the trailing space of "get_setting ", visible in a
    // failure message.
    EXPECT_EQ(matched, c.matched) << "[" << c.name << "]";
    // A worker's answer comes when it comes.
    if (c.matched && find_command(c.name) && find_command(c.name)->runs == CommandRuns::async) {
      // The wait only makes sure that an answer has arrived. Its content is checked below, in the
      // same way as for a sync command.
      Answer first;
      EXPECT_TRUE(made.answers->wait(first)) << c.name;
    }
    // Reads the full list, which still holds an answer that wait() has returned. One size check
    // therefore covers both kinds of command and also catches a command that answers twice.
    auto answers = made.answers->all();
    if (!c.matched) {
      // An unknown name must leave no trace: no answer, no event sent to the window and no request
      // to exit.
      EXPECT_TRUE(answers.empty()) << "[" << c.name << "]";
      EXPECT_EQ(app->events, 0);
      EXPECT_TRUE(app->exits.empty());
      continue;
    }
    // Has to be an ASSERT, because the lines below index the first element. A failure here ends
    // the whole test, so the rows after it are not run.
    ASSERT_EQ(answers.size(), 1u) << c.name << " " << (c.args ? c.args : "bytes");
    EXPECT_EQ(answers[0].kind, c.kind) << c.name << " " << (c.args ? c.args : "bytes");
    EXPECT_EQ(answers[0].text, c.text) << c.name << " " << (c.args ? c.args : "bytes");
  }
}

// A file handed over as base64 text beside the JSON is the byte list its
// key asks for; the number list of the same key is no longer needed.
TEST(Dispatch, AByteArgumentIsTheByteListOfItsKey) {
  RegisteredHost registered;
  auto made = make_call("add_pptx_comments", R"({"comments":[[],[]]})");
  // The text beside the JSON stands for the three bytes expected below: 7, 0 and 255. Zero and 255
  // show that the bytes pass through as binary, neither cut at a zero nor treated as text. Both
  // comment lists are empty, so the command returns its input and the decoded list can be seen
  // directly.
  made.call.byte_args.push_back({"data", "BwD/"});
  ASSERT_TRUE(dispatch_command(std::move(made.call), registered.host));
  Answer answer;
  ASSERT_TRUE(made.answers->wait(answer));
  EXPECT_EQ(answer.kind, Answer::bytes) << answer.text;
  EXPECT_EQ(answer.payload, (Bytes{7, 0, 255}));

  auto other = make_call("add_pptx_comments", R"({"comments":[[],[]]})");
  // The key ties the bytes to a parameter. This text is filed under "bytes", which the command
  // does not ask for, so `data` counts as missing just as it would with no byte argument.
  other.call.byte_args.push_back({"bytes", "AQ=="});
  ASSERT_TRUE(dispatch_command(std::move(other.call), registered.host));
  ASSERT_TRUE(other.answers->wait(answer));
  EXPECT_EQ(answer.kind, Answer::reject);
  EXPECT_EQ(answer.text, missing("data", "add_pptx_comments"));

  auto broken = make_call("add_pptx_comments", R"({"comments":[[],[]]})");
  // The asterisk is not in the base64 alphabet. The refusal must name the key the text was meant
  // for, in the same form as a bad JSON value.
  broken.call.byte_args.push_back({"data", "B*D/"});
  ASSERT_TRUE(dispatch_command(std::move(broken.call), registered.host));
  ASSERT_TRUE(broken.answers->wait(answer));
  EXPECT_EQ(answer.kind, Answer::reject);
  EXPECT_EQ(answer.text, invalid("data", "add_pptx_comments", "the bytes are not base64 text"));
}

// Uses one host for both calls, so a reply that was used up or added to by the first call would
// differ in the second. The host has no states, which shows that the list depends on none.
TEST(Dispatch, TheModelLibraryIsAFreshListEachTime) {
  CommandHost host;
  for (int i = 0; i < 2; ++i) {
    auto made = make_call("list_model_library", "{}");
    ASSERT_TRUE(dispatch_command(std::move(made.call), host));
    EXPECT_EQ(made.answers->all().at(0).text, kModels);
  }
}

// ---- The table itself ----------------------------------------------------------

TEST(Dispatch, TableHoldsEveryCommandOnceInNameOrder) {
  auto rows = command_rows();
  ASSERT_FALSE(rows.empty());
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string_view n = rows[i].name;
    // The bounds and the alphabet below describe the names in the table now. A new command that is
    // shorter than 9 characters, longer than 29 or has a digit in its name fails here until they
    // are widened.
    EXPECT_GE(n.size(), 9u) << n;
    EXPECT_LE(n.size(), 29u) << n;
    EXPECT_TRUE(std::all_of(n.begin(), n.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; })) << n;
    // Compares addresses and not just names. If two rows had the same name, the lookup could
    // return only one of them, and the other would fail this check. It also shows that each row
    // can be reached through find_command.
    EXPECT_EQ(find_command(n), &rows[i]);
    EXPECT_NE(rows[i].run, nullptr) << n;
  }
  EXPECT_EQ(find_command("save_as_odsl")->runs, CommandRuns::async);
  EXPECT_EQ(find_command("open_presentation_dialog")->runs, CommandRuns::async);
  EXPECT_EQ(find_command("get_slide")->runs, CommandRuns::sync);
  EXPECT_EQ(find_command("keep_pptx_source")->runs, CommandRuns::async);
  // Passes over a whole package keep off the window thread.
  EXPECT_EQ(find_command("add_pptx_transitions")->runs, CommandRuns::async);
  EXPECT_EQ(find_command("add_pptx_comments")->runs, CommandRuns::async);
  // A near miss has to return null and not its neighbour: this name is save_as_odsl with one
  // letter left out. The two names after it sort beyond the last row and before the first, where a
  // search could run off the ends of the table.
  EXPECT_EQ(find_command("save_as_odl"), nullptr);
  EXPECT_EQ(find_command("zzzz_past_the_last"), nullptr);
  EXPECT_EQ(find_command("aaaa_before_the_first"), nullptr);
}

// ---- Asynchronous commands -------------------------------------------------------

TEST(Dispatch, AsyncCommandsAreAcceptedAndAnswerFromTheirTask) {
  struct AsyncCase {
    const char* name;
    const char* args;
    std::string text;
  };
  const AsyncCase cases[] = {
      {"screenshot_take", "{}", missing("kind", "screenshot_take")},
      {"screenshot_take", R"({"kind":"screen","id":4294967296})",
       invalid("id", "screenshot_take", "invalid value: integer `4294967296`, expected u32")},
      {"screenshot_take", R"({"kind":"window"})", missing("id", "screenshot_take")},
      // A merge takes seconds: it runs as a task that holds the deck's lock.
      {"keep_pptx_source", R"({"data":[],"slides":[0,-1]})",
       invalid("slides", "keep_pptx_source", "invalid value: integer `-1`, expected usize")},
      {"keep_pptx_source", R"({"data":[80,75],"slides":[0]})", "no deck is open"},
  };
  // One host serves all rows, which is possible because each of them ends in a refusal.
  RegisteredHost r;
  for (const AsyncCase& c : cases) {
    auto made = make_call(c.name, c.args);
    // True means only that the command was accepted. Even a missing key or a number out of range
    // is reported through the answer, so the wait below is needed for the refusals as well. The id
    // 4294967296 is 2 to the power of 32, one more than u32 can hold.
    ASSERT_TRUE(dispatch_command(std::move(made.call), r.host));
    Answer a;
    ASSERT_TRUE(made.answers->wait(a)) << c.args;
    EXPECT_EQ(a.kind, Answer::reject);
    EXPECT_EQ(a.text, c.text);
  }
}

// The handlers receive nothing but the invocation, so the promise reaches them through this
// pointer. It points to a local variable of the test that uses it and has to be set before that
// test spawns its first task.
std::promise<void>* g_second_answered = nullptr;

// Holds its worker until the test sets the promise. A promise hands out its future only once, so
// this handler can run only once for each promise; a second run would throw at get_future().
Reply answer_after_the_second(Invocation&) {
  g_second_answered->get_future().wait();
  return Reply::json("1");
}

Reply answer_at_once(Invocation&) { return Reply::json("2"); }

TEST(Dispatch, TwoTasksInFlightSettleIndependently) {
  RegisteredHost r;
  std::promise<void> second_answered;
  g_second_answered = &second_answered;
  auto first = make_call("probe", "{}");
  auto second = make_call("probe", "{}");
  spawn_command_task(std::move(first.call), r.host, answer_after_the_second);
  spawn_command_task(std::move(second.call), r.host, answer_at_once);
  Answer a2;
  // The first task is still blocked at this point, so this wait can succeed only if the second
  // task runs beside it on another worker.
  ASSERT_TRUE(second.answers->wait(a2));
  EXPECT_EQ(a2.text, "2");
  // Not a race: the first task cannot answer before set_value() below, however slowly or quickly
  // the workers run.
  EXPECT_EQ(first.answers->count(), 0u);
  second_answered.set_value();
  Answer a1;
  ASSERT_TRUE(first.answers->wait(a1));
  EXPECT_EQ(a1.text, "1");
  // Stopping the runtime waits for running tasks to end, so a second answer from either task would
  // be in the counts by now. Without this the counts could be read too early.
  r.runtime.shutdown();
  EXPECT_EQ(first.answers->count(), 1u);
  EXPECT_EQ(second.answers->count(), 1u);
}

TEST(Dispatch, AsyncCommandWithoutARunningRuntime) {
  RegisteredHost r;
  // The host still points to the runtime, but it takes no more work. The command is nevertheless
  // accepted and its cancellation is answered before dispatch returns, which is why the list is
  // read without a wait. The task's number is left open, and only the text around it is checked.
  r.runtime.shutdown();
  auto made = make_call("screenshot_sources", "{}");
  ASSERT_TRUE(dispatch_command(std::move(made.call), r.host));
  auto all = made.answers->all();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].text.find("task "), 0u);
  EXPECT_NE(all[0].text.find(" was cancelled"), std::string::npos);

  // With no runtime registered there is no task and so no number to report. The answer names the
  // command instead.
  CommandHost none;
  auto lone = make_call("screenshot_sources", "{}");
  ASSERT_TRUE(dispatch_command(std::move(lone.call), none));
  EXPECT_EQ(lone.answers->all().at(0).text,
            "the async runtime is not running, so command screenshot_sources could not start");
}

// ---- A body that throws --------------------------------------------------------

Status change_then_throw(SharedState<ConvertState>& convert) {
  auto guard = convert.lock();
  if (!guard) return guard.failure();
  (*guard)->result_path = "half written";
  throw std::runtime_error("the body lost its footing");
}

// Only reads, but takes the lock in the same way. A poisoned lock gives an empty guard, whose
// failure becomes the command's answer, so the half-written state is not read.
Result<bool> read_the_state(SharedState<ConvertState>& convert) {
  auto guard = convert.lock();
  if (!guard) return guard.failure();
  return (*guard)->job.has_value();
}

// The tests take only the run function from these rows and call it directly, so "probe" need not
// exist in the command table. The name in an answer comes from the call: "convert_probe" is
// reported below, not "probe".
constexpr CommandRow kThrowing = params::wired<change_then_throw, params::Convert>("probe", CommandRuns::sync);
constexpr CommandRow kReading = params::wired<read_the_state, params::Convert>("probe", CommandRuns::sync);

TEST(Dispatch, AThrowingBodyPoisonsItsStateAndIsStillAnsweredOnce) {
  RegisteredHost r;
  auto sync = make_call("convert_probe", "{}");
  // Runs the handler on this thread, so the answer is there when it returns. The exception must
  // not come out of run_handler; it becomes a reply that names the command, whereas a spawned task
  // is named by its number.
  run_handler(kThrowing.run, sync.call, r.host, 0);
  auto answers = sync.answers->all();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].kind, Answer::reject);
  EXPECT_EQ(answers[0].text, "command convert_probe panicked");
  EXPECT_TRUE(r.convert.poisoned());

  // A second call on the same host, as the poison belongs to the state and outlasts the call that
  // caused it.
  auto later = make_call("convert_probe", "{}");
  run_handler(kReading.run, later.call, r.host, 0);
  EXPECT_EQ(later.answers->all().at(0).text, "poisoned lock: another task failed inside");

  // Commands that hold no state still answer.
  auto other = make_call("list_model_library", "{}");
  ASSERT_TRUE(dispatch_command(std::move(other.call), r.host));
  EXPECT_EQ(other.answers->all().at(0).text, kModels);
}

TEST(Dispatch, AThrowingTaskIsAnsweredWithItsId) {
  RegisteredHost r;
  auto made = make_call("convert_probe", "{}");
  // The row is marked sync, but spawn_command_task is given only its run function, so the same
  // throwing body now runs on a worker.
  spawn_command_task(std::move(made.call), r.host, kThrowing.run);
  Answer a;
  ASSERT_TRUE(made.answers->wait(a));
  EXPECT_EQ(a.kind, Answer::reject);
  // A search from the end that is limited to position 0 succeeds only if the text starts with
  // "task ". The number that follows depends on the runtime and is not fixed here.
  EXPECT_EQ(a.text.rfind("task ", 0), 0u) << a.text;
  EXPECT_NE(a.text.find(" panicked"), std::string::npos) << a.text;
  r.runtime.shutdown();
  EXPECT_EQ(made.answers->count(), 1u);
  EXPECT_TRUE(r.convert.poisoned());
}

// ---- Bodies that use the deck state -------------------------------------------

class PickingApp final : public AppHandle {
 public:
  explicit PickingApp(std::string chosen) : chosen_(std::move(chosen)) {}
  void emit(const std::string&, const json::Value&) override {}
  void emit_to(const std::string&, const std::string&, const json::Value&) override {}
  void run_on_window_thread(std::function<void()> task) override { task(); }
  void exit(int) override {}
  Result<std::optional<std::string>> pick_path(const OpenDialogRequest& request) override {
    titles.push_back(request.title);
    return std::optional<std::string>(chosen_);
  }
  // Filled by the worker that runs the dialog command. The test reads it only after the answer has
  // arrived, so it has no lock of its own.
  std::vector<std::string> titles;

 private:
  std::string chosen_;
};

TEST(Dispatch, ADialogTaskGrantsThePickIntoTheRegisteredDeckState) {
  ovra::testing::TempHome home;
  RegisteredHost r;
  auto app = std::make_shared<PickingApp>(home.dir);
  // The page sends a "state" of its own that claims "/" is granted. The command has to ignore it
  // and use the registered state, so "/" must not show up in the set checked at the end.
  auto made = make_call("open_folder_dialog", R"({"state":{"granted":["/"]}})", app);
  ASSERT_TRUE(dispatch_command(std::move(made.call), r.host));
  Answer a;
  ASSERT_TRUE(made.answers->wait(a));
  EXPECT_EQ(a.kind, Answer::json) << a.text;
  EXPECT_EQ(a.text, "\"" + home.dir + "\"");
  EXPECT_EQ(app->titles, std::vector<std::string>{"Open Presentation Folder"});
  // The lock is held until the test ends. It is declared after the host and is therefore released
  // before the state it belongs to is destroyed.
  auto state = r.app.lock();
  ASSERT_TRUE(state.ok());
  // The answer gives the path as it was picked, but the grant is stored in canonical form. The two
  // can differ, for example when the temporary directory is reached through a symbolic link.
  EXPECT_EQ((*state)->granted, std::set<std::string>{canonical_path(home.dir).value()});
}

// The counterpart of change_then_throw for the deck. It receives an AppStateLock, takes the lock
// itself and throws while holding it, so the registered app state is left poisoned.
Status throw_holding_the_deck(AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  (*guard)->pptx_origin = "/half/changed.pptx";
  throw std::runtime_error("a deck body lost its footing");
}

constexpr CommandRow kThrowingDeck =
    params::wired<throw_holding_the_deck, params::Deck>("probe", CommandRuns::async);

TEST(Dispatch, AfterAPoisonedDeckStateDeckCommandsSaySoAndTheOthersAnswer) {
  ovra::testing::TempHome home;
  RegisteredHost r;
  auto probe = make_call("deck_probe", "{}");
  spawn_command_task(std::move(probe.call), r.host, kThrowingDeck.run);
  Answer thrown;
  ASSERT_TRUE(probe.answers->wait(thrown));
  EXPECT_NE(thrown.text.find(" panicked"), std::string::npos);
  // Can be checked as soon as the answer is in: unwinding releases the guard before the exception
  // is caught, and the failure can only be answered after that.
  EXPECT_TRUE(r.app.poisoned());

  struct After {
    const char* name;
    const char* args;
    Answer::Kind kind;
    std::string text;
  };
  const After after[] = {
      {"deck_origin", "{}", Answer::reject, "poisoned lock: another task failed inside"},
      // Decoding comes before any lock.
      {"set_slide_cue", R"({"index":-1})", Answer::reject,
       invalid("index", "set_slide_cue", "invalid value: integer `-1`, expected usize")},
      {"get_setting", R"({"key":"uiTheme"})", Answer::json, "null"},
      {"can_update_in_place", "{}", Answer::json, "true"},
      {"list_model_library", "{}", Answer::json, kModels},
  };
  for (const After& c : after) {
    auto made = make_call(c.name, c.args);
    ASSERT_TRUE(dispatch_command(std::move(made.call), r.host));
    // Read without a wait, so the rows above must be sync commands. An async one could still be
    // running here, and the size check would fail from time to time.
    auto all = made.answers->all();
    ASSERT_EQ(all.size(), 1u) << c.name;
    EXPECT_EQ(all[0].kind, c.kind) << c.name;
    EXPECT_EQ(all[0].text, c.text) << c.name;
  }
}

}  // namespace
