// A pass over an exported file that keeps it on the host for the write that
// follows, instead of answering it: the write takes the kept file, once.
#include <gtest/gtest.h>

#include <string>

#include "deck_command_host.h"
#include "ovra/files.h"
#include "pdf_maker.h"
#include "slide_decks.h"

namespace {

using namespace ovra;
using namespace ovra::testing;

std::string number_list(const std::string& bytes) {
  std::string out = "[";
  for (unsigned char c : bytes) out += (out.size() > 1 ? "," : "") + std::to_string(c);
  return out + "]";
}

// The answer: "bytes: {n}", a JSON text, or "reject: {sentence}".
std::string answer_of(DeckCommandHost& h, const std::string& name, const std::string& args, std::string* bytes = nullptr) {
  MadeCall m = make_call(name, args);
  EXPECT_TRUE(dispatch_command(std::move(m.call), h.host)) << name;
  Answer a;
  if (!m.answers->wait(a)) return "no answer";
  if (a.kind == Answer::reject) return "reject: " + a.text;
  if (a.kind == Answer::bytes) {
    if (bytes) bytes->assign(a.payload.begin(), a.payload.end());
    return "bytes: " + std::to_string(a.payload.size());
  }
  return a.text;
}

void grant(DeckCommandHost& h, const std::string& path) {
  auto g = h.state.lock();
  ASSERT_TRUE(g.ok());
  (*g)->granted_export = path;
}

TEST(ExportHold, APassKeepsItsFileForTheOneWriteThatFollows) {
  SlideDeck deck(Store::folder,
                 R"({"title":"T","slides":[{"file":"a.html","title":"A","transition":"fade"},{"file":"b.html","title":"B"}]})",
                 {{"a.html", "<p>A</p>"}, {"b.html", "<p>B</p>"}});
  DeckCommandHost h;
  h.open(deck.path);
  const std::string pdf = make_pdf({.pages = 2});
  const std::string data = R"({"data":)" + number_list(pdf) + R"(,"autoAdvanceSeconds":null,"slides":[0,1])";

  std::string answered;
  ASSERT_EQ(answer_of(h, "add_pdf_presentation_features", data + "}", &answered).rfind("bytes: ", 0), 0u);
  const std::string held = answer_of(h, "add_pdf_presentation_features", data + R"(,"hold":true})");
  EXPECT_EQ(held, std::to_string(answered.size())) << "kept, and answered as its length";

  const std::string out = deck.dir / "out.pdf";
  grant(h, out);
  EXPECT_EQ(answer_of(h, "write_granted_export", R"({"path":")" + out + R"(","held":true})"), "\"" + out + "\"");
  auto written = read_whole_file(out);
  ASSERT_TRUE(written.ok());
  // The write stamps its document properties into what it was given: the
  // kept file's pages and transitions are all there.
  EXPECT_EQ(written->rfind("%PDF", 0), 0u);
  EXPECT_NE(written->find("/Trans"), std::string::npos);
  EXPECT_NE(written->find("/FullScreen"), std::string::npos);

  grant(h, out);
  EXPECT_EQ(answer_of(h, "write_granted_export", R"({"path":")" + out + R"(","held":true})"),
            "reject: No exported file is waiting to be written")
      << "a kept file is written once";
  EXPECT_EQ(answer_of(h, "write_granted_export", R"({"path":")" + out + R"(","data":[1,2],"held":true})"),
            "reject: Give the file's bytes or held, not both");
  EXPECT_EQ(answer_of(h, "write_granted_export", R"({"path":")" + out + R"("})"),
            "reject: The file's bytes were not given");
  EXPECT_EQ(answer_of(h, "write_granted_export", R"({"path":")" + out + R"(","data":[37,80]})"), "\"" + out + "\"")
      << "the bytes given, as before";
}

}  // namespace
