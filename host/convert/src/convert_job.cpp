/*
 * Turns the converter's command line into one of three answers: no job, an accepted job with its
 * result path, or a refusal with a code and a sentence. check_conversion reads and decodes the
 * job, then tests its paths, formats, output and input, and stops at the first refusal.
 * conversion_from_args acts on the answer: it sets the process-wide flag, or writes a failed
 * result and exits. The record specs read jobs and outcomes from JSON; serialize_job and
 * outcome_text write them with absent values as null.
 */
#include "ovra/convert_job.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "ovra/files.h"
#include "ovra/io_error.h"
#include "ovra/utf8.h"

namespace ovra {
namespace {

using json::Decoder;
using json::Field;
using json::read_member;
using json::RecordSpec;

// The order is that of enum Format, because decode casts a position in this table to a Format and
// format_name indexes it with one. A new format needs the same place in both, or jobs would be
// read as the wrong kind.
constexpr std::string_view kFormatNames[] = {"ovpg", "docx", "ovsh", "xlsx", "csv",
                                              "ovdk", "odsl", "pptx", "pdf"};

std::atomic<bool> g_conversion{false};

// None becomes an explicit JSON null, so the key stays in the written record.
json::OrderedValue optional_text(const std::optional<std::string>& s) {
  return s ? json::OrderedValue(*s) : json::OrderedValue(nullptr);
}

// A path with a NUL in it would be cut there by every system call, and the
// job would open or write a shorter path nobody named.
std::optional<std::string> null_in_paths(const Job& job) {
  for (auto [which, path] : {std::pair{"input", &job.input}, std::pair{"output", &job.output}}) {
    if (path->find('\0') != std::string::npos) {
      return std::string("its ") + which + " holds a null character, which no path can";
    }
  }
  return std::nullopt;
}

// Words the refusal in unreadable_input, which has already let regular files through; a folder
// gets here only when the job reads PowerPoint.
const char* in_words(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

// The input is read as the kind the job names, and only a file (or, for a
// deck, a folder) is read at all: a pipe or a device would hold the job
// waiting for ever with nobody to answer it.
std::optional<std::string> unreadable_input(const Job& job, struct stat& input) {
  // stat follows links, so a link is judged by what it leads to, and nothing is opened, so a pipe
  // cannot block here. The caller's `input` is filled for output_over_input.
  if (::stat(job.input.c_str(), &input) != 0) return "Deck could not open " + job.input + ": " + last_os_error();
  const bool pptx = job.from == Format::pptx;
  if (S_ISREG(input.st_mode) || (!pptx && S_ISDIR(input.st_mode))) return std::nullopt;
  return "Deck could not open " + job.input + ": it is " + in_words(input.st_mode) + ", not " +
         (pptx ? "a PowerPoint file" : "a deck package or a deck folder");
}

// An inode number is unique only within its device, so both must match.
bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The real path of the folder `path` would be written in, with its last
// name, or none where that folder cannot be resolved.
std::optional<std::string> real_place(const std::string& path) {
  // Only the folder is resolved, since the output may not exist yet: without links,
  // "/t/deck/images/../images/x.odsl" becomes "/t/deck/images/x.odsl". A name without a slash
  // belongs to the current folder, and "/x.pdf" to the root.
  std::string folder = ".", leaf = path;
  if (size_t slash = path.find_last_of('/'); slash != std::string::npos) {
    folder = slash == 0 ? "/" : path.substr(0, slash);
    leaf = path.substr(slash + 1);
  }
  // Given a null buffer, realpath allocates its answer with malloc, so it is released with free.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  std::string out = real.get();
  if (out != "/") out += '/';
  return out + leaf;
}

// A job never writes its output over its input: the same file (through a
// link or another name included), or a file inside the deck folder it reads.
std::optional<std::string> output_over_input(const Job& job, const struct stat& input) {
  const std::string refusal = "Deck does not write " + job.output + ": ";
  struct stat out {}, in_entry {};
  // The first test follows links, so another spelling, a hard link or a symbolic link to the input
  // matches by inode. The second compares the two directory entries themselves, without following
  // a link at either end.
  if ((::stat(job.output.c_str(), &out) == 0 && same_file(out, input)) ||
      (::lstat(job.output.c_str(), &out) == 0 && ::lstat(job.input.c_str(), &in_entry) == 0 &&
       same_file(out, in_entry))) {
    return refusal + "it is the job's input, which would be lost";
  }
  if (!S_ISDIR(input.st_mode)) return std::nullopt;
  std::unique_ptr<char, decltype(&std::free)> folder(::realpath(job.input.c_str(), nullptr), &std::free);
  auto place = real_place(job.output);
  if (!folder || !place) return std::nullopt;
  std::string inside = folder.get();
  // The closing slash keeps a neighbour out: "/t/deck.pdf" starts with "/t/deck" but not with
  // "/t/deck/".
  if (inside != "/") inside += '/';
  if (place->starts_with(inside)) return refusal + "it is inside the deck folder " + job.input + ", the job's input";
  return std::nullopt;
}

}  // namespace

// data() serves as a C string because each table entry views a whole string literal, which ends in
// a null character.
const char* format_name(Format f) { return kFormatNames[static_cast<size_t>(f)].data(); }

json::Status decode(Decoder& d, Format& f) {
  size_t index = 0;
  OVRA_JSON_TRY(d.read_enum(kFormatNames, index));
  f = static_cast<Format>(index);
  return {};
}

// Entries with a reset function may be left out of the JSON; the function holds the field's
// default.
json::Status decode(Decoder& d, Options& o) {
  static const RecordSpec<Options> spec{
      "Options",
      {
          {"pages", read_member<&Options::pages>, [](Options& x) { x.pages.reset(); }, true},
          {"paper", read_member<&Options::paper>, [](Options& x) { x.paper.reset(); }, true},
          {"backgrounds", read_member<&Options::backgrounds>, [](Options& x) { x.backgrounds.reset(); }, true},
          {"notes", read_member<&Options::notes>, [](Options& x) { x.notes = false; }, true},
          {"sheet", read_member<&Options::sheet>, [](Options& x) { x.sheet.reset(); }, true},
      }};
  return read_record(d, spec, o);
}

// The order of the entries counts: a job may also be a JSON array read by position, as in
// [0,"a","b","ovdk","pdf"]. The first five have no default and must be given.
json::Status decode(Decoder& d, Job& j) {
  static const RecordSpec<Job> spec{
      "Job",
      {
          {"version", read_member<&Job::version>},
          {"input", read_member<&Job::input>},
          {"output", read_member<&Job::output>},
          {"from", read_member<&Job::from>},
          {"to", read_member<&Job::to>},
          {"overwrite", read_member<&Job::overwrite>, [](Job& x) { x.overwrite = false; }, true},
          {"hidden_window", read_member<&Job::hidden_window>, [](Job& x) { x.hidden_window = false; }, true},
          {"options", read_member<&Job::options>, [](Job& x) { x.options.reset(); }, true},
      }};
  return read_record(d, spec, j);
}

// A note may be written as {"kind":"lost","what":"a chart"} or as ["lost","a chart"].
json::Status decode(Decoder& d, Note& n) {
  static const RecordSpec<Note> spec{
      "Note", {{"kind", read_member<&Note::kind>}, {"what", read_member<&Note::what>}}};
  return read_record(d, spec, n);
}

json::Status decode(Decoder& d, Outcome& o) {
  static const RecordSpec<Outcome> spec{
      "Outcome",
      {
          {"ok", read_member<&Outcome::ok>},
          {"pages", read_member<&Outcome::pages>, [](Outcome& x) { x.pages.reset(); }, true},
          {"notes", read_member<&Outcome::notes>, [](Outcome& x) { x.notes.clear(); }, true},
          {"error", read_member<&Outcome::error>, [](Outcome& x) { x.error.reset(); }, true},
          {"code", read_member<&Outcome::code>, [](Outcome& x) { x.code.reset(); }, true},
          {"outputs", read_member<&Outcome::outputs>, [](Outcome& x) { x.outputs.clear(); }, true},
      }};
  return read_record(d, spec, o);
}

std::optional<ConvertPaths> parse_convert_args(const std::vector<std::string>& args) {
  // Finds the first argument equal to the flag, case included, and takes the one after it; a flag
  // at the very end counts as absent.
  auto after = [&](const char* flag) -> std::optional<std::string> {
    for (size_t i = 0; i < args.size(); ++i) {
      if (args[i] == flag) {
        if (i + 1 >= args.size()) return std::nullopt;
        return args[i + 1];
      }
    }
    return std::nullopt;
  };
  auto job = after("--convert");
  auto result = after("--result");
  if (!job || !result) return std::nullopt;
  return ConvertPaths{*job, *result};
}

Result<Job> read_job(const std::string& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) return fail("cannot read the job " + path + ": " + bytes.error());
  // Tested before parsing so that stray bytes get a message of their own. A byte order mark is
  // valid UTF-8 and passes here, to be refused by the parser.
  if (!is_valid_utf8(*bytes)) {
    return fail("cannot read the job " + path + ": stream did not contain valid UTF-8");
  }
  auto job = json::from_text<Job>(*bytes);
  if (!job) return fail("the job " + path + " is not valid: " + job.error());
  // Versions 0 and 1 pass. The test follows decoding, so a newer job that also breaks the record's
  // shape is reported as not valid, not as too new.
  if (job->version > 1) {
    return fail("the job is version " + std::to_string(job->version) + "; this app reads up to 1");
  }
  return job;
}

json::OrderedValue serialize_job(const Job& job) {
  json::OrderedValue v = json::OrderedValue::object();
  v["version"] = job.version;
  v["input"] = job.input;
  v["output"] = job.output;
  v["from"] = format_name(job.from);
  v["to"] = format_name(job.to);
  v["overwrite"] = job.overwrite;
  v["hidden_window"] = job.hidden_window;
  if (job.options) {
    const Options& o = *job.options;
    json::OrderedValue opts = json::OrderedValue::object();
    opts["pages"] = optional_text(o.pages);
    opts["paper"] = optional_text(o.paper);
    opts["backgrounds"] = o.backgrounds ? json::OrderedValue(*o.backgrounds) : json::OrderedValue(nullptr);
    opts["notes"] = o.notes;
    opts["sheet"] = optional_text(o.sheet);
    v["options"] = std::move(opts);
  } else {
    v["options"] = nullptr;
  }
  return v;
}

json::OrderedValue write_note(const Note& note) {
  json::OrderedValue v = json::OrderedValue::object();
  v["kind"] = note.kind;
  v["what"] = note.what;
  return v;
}

std::string outcome_text(const Outcome& o) {
  json::OrderedValue v = json::OrderedValue::object();
  v["ok"] = o.ok;
  v["pages"] = o.pages ? json::OrderedValue(*o.pages) : json::OrderedValue(nullptr);
  json::OrderedValue notes = json::OrderedValue::array();
  for (const Note& n : o.notes) notes.push_back(write_note(n));
  v["notes"] = std::move(notes);
  v["error"] = optional_text(o.error);
  v["code"] = optional_text(o.code);
  json::OrderedValue outputs = json::OrderedValue::array();
  for (const std::string& s : o.outputs) outputs.push_back(s);
  v["outputs"] = std::move(outputs);
  return json::to_compact(v);
}

Status write_outcome(const std::string& result_path, const Outcome& outcome) {
  auto written = write_whole_file(result_path, outcome_text(outcome));
  if (!written) return fail("cannot write the result " + result_path + ": " + written.error());
  return {};
}

bool converts(Format from, Format to) {
  // Three sources times four targets, less the three pairs that stay the same, makes nine
  // conversions; PDF is a target only.
  auto deck_or_pptx = [](Format f) { return f == Format::ovdk || f == Format::odsl || f == Format::pptx; };
  bool target = deck_or_pptx(to) || to == Format::pdf;
  return deck_or_pptx(from) && target && from != to;
}

// The order decides which refusal a job gets when several apply. It also matters between steps:
// null characters are ruled out before a path goes to a system call as a C string, and
// unreadable_input fills `input` before output_over_input compares against it.
ConversionCheck check_conversion(const std::vector<std::string>& args) {
  auto paths = parse_convert_args(args);
  if (!paths) return NoJob{};
  auto job = read_job(paths->job);
  if (!job) return RefusedJob{paths->result, "job", job.error()};
  if (auto cut = null_in_paths(*job)) return RefusedJob{paths->result, "job", "the job " + paths->job + " is not valid: " + *cut};
  if (!converts(job->from, job->to)) {
    return RefusedJob{paths->result, "job",
                      std::string("Deck does not convert ") + format_name(job->from) + " to " +
                          format_name(job->to)};
  }
  if (!job->overwrite) {
    // Anything the system describes counts, a dangling link included, so an
    // output is never written through a link nobody asked to replace.
    struct stat st {};
    if (::lstat(job->output.c_str(), &st) == 0) {
      return RefusedJob{paths->result, "exists", job->output + " exists"};
    }
  }
  struct stat input {};
  if (auto refusal = unreadable_input(*job, input)) return RefusedJob{paths->result, "unreadable", *refusal};
  // Applies even with `overwrite` set, which lifts only the test for an existing output.
  if (auto refusal = output_over_input(*job, input)) return RefusedJob{paths->result, "job", *refusal};
  return ConvertState{std::move(*job), paths->result};
}

void write_failed_outcome(const std::string& result_path, const std::string& code,
                          const std::string& message) {
  Outcome o;
  o.ok = false;
  o.error = message;
  o.code = code;
  if (auto st = write_outcome(result_path, o); !st) {
    std::fprintf(stderr, "[ovradeck:warn] %s\n", st.error().c_str());
  }
}

void fail_job(const std::string& result_path, const std::string& code, const std::string& message) {
  write_failed_outcome(result_path, code, message);
  std::fflush(nullptr);
  std::exit(1);
}

ConvertState conversion_from_args(const std::vector<std::string>& args) {
  ConversionCheck check = check_conversion(args);
  if (auto* refused = std::get_if<RefusedJob>(&check)) {
    fail_job(refused->result_path, refused->code, refused->message);
  }
  if (auto* accepted = std::get_if<ConvertState>(&check)) {
    // Set before the state is handed back, so the caller never holds a job while conversion_flag()
    // still says false.
    set_conversion_flag();
    return std::move(*accepted);
  }
  return ConvertState{};
}

bool conversion_flag() { return g_conversion.load(); }
void set_conversion_flag() { g_conversion.store(true); }

}  // namespace ovra
