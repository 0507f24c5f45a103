// The host's passes over an exported PDF, each timed alone on bytes already
// in memory: the presentation features (full screen, a transition and a
// duration on every page), the document properties stamp, and the crossing
// of the file's bytes as a list of numbers (the argument decoded, the
// answer written). Prints the milliseconds and the peak memory of the one
// pass it ran. With --make it writes the benchmark's PDF instead: PAGES
// pages, each with a picture stream, BYTES in all.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ovra/app_state.h"
#include "ovra/command_args.h"
#include "ovra/export_props.h"
#include "ovra/files.h"
#include "ovra/json/value.h"
#include "ovra/pdf_presentation.h"
#include "pdf_maker.h"

namespace {

long peak_kib() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

int usage() {
  std::fprintf(stderr, "usage: pdf_passes --make PAGES BYTES OUT | presentation|stamp|crossing IN.pdf\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--make") == 0) {
    const int pages = std::atoi(argv[2]);
    const size_t bytes = std::strtoull(argv[3], nullptr, 10);
    const std::string pdf = ovra::testing::make_pdf({.pages = pages, .picture_bytes = bytes / pages});
    FILE* f = std::fopen(argv[4], "wb");
    if (!f || std::fwrite(pdf.data(), 1, pdf.size(), f) != pdf.size() || std::fclose(f) != 0) return 1;
    return 0;
  }
  if (argc != 3) return usage();
  const std::string pass = argv[1];
  auto read = ovra::read_whole_file(argv[2]);
  if (!read) return 1;
  const std::string file = std::move(*read);

  ovra::AppStateLock state;
  {
    auto g = state.lock();
    (*g)->manifest = ovra::Manifest{};
    ovra::Manifest& m = *(*g)->manifest;
    m.title = "Quarterly review";
    m.author.name = "Ann Example";
    m.created = "2026-01-05T09:30:12Z";
    for (int i = 0; i < 200; ++i) {
      ovra::SlideEntry s;
      s.file = "s" + std::to_string(i) + ".html";
      s.transition = i % 2 ? "push-left" : "fade";
      s.advance = ovra::SlideAdvance{"after", 5, {}};
      m.slides.push_back(s);
    }
  }

  const auto t0 = std::chrono::steady_clock::now();
  size_t out_size = 0;
  if (pass == "presentation") {
    auto out = ovra::add_pdf_presentation_features(ovra::Bytes(file.begin(), file.end()), std::nullopt,
                                                   std::nullopt, state);
    if (!out) return std::fprintf(stderr, "%s\n", out.error().c_str()), 1;
    out_size = out->size();
  } else if (pass == "stamp") {
    auto g = state.lock();
    out_size = ovra::stamp_export_properties(**g, "/x/review.pdf", file).size();
  } else if (pass == "crossing") {
    // The page's argument as the channel receives it, then the answer.
    std::string text = "{\"data\":[";
    text.reserve(file.size() * 4 + 16);
    for (size_t i = 0; i < file.size(); ++i) {
      if (i) text += ',';
      text += std::to_string(static_cast<unsigned char>(file[i]));
    }
    text += "]}";
    const auto t_in = std::chrono::steady_clock::now();
    ovra::CommandCall call;
    call.name = "add_pdf_presentation_features";
    auto parsed = ovra::json::parse(text);
    if (!parsed) return 1;
    std::string().swap(text);
    call.args = std::move(*parsed);
    auto data = ovra::arg_byte_list(call, "data");
    if (!data) return std::fprintf(stderr, "%s\n", data.error().c_str()), 1;
    call.args = ovra::json::Value();
    ovra::Reply answer = ovra::reply_value(*data);
    out_size = answer.text().size();
    const auto t_out = std::chrono::steady_clock::now();
    std::printf("%s %lld ms, peak %ld MiB, %zu bytes out\n", pass.c_str(),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(t_out - t_in).count()),
                peak_kib() / 1024, out_size);
    return 0;
  } else {
    return usage();
  }
  const auto t1 = std::chrono::steady_clock::now();
  std::printf("%s %lld ms, peak %ld MiB, %zu bytes out\n", pass.c_str(),
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count()),
              peak_kib() / 1024, out_size);
  return 0;
}
