// Conversion jobs: the family's command-line converter writes a job file,
// starts the program with "--convert" {job} "--result" {result}, waits for
// it to end and reads the result file. This file holds the records of both
// files and the check a job passes before any window exists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ovra/json/decode.h"
#include "ovra/result.h"

namespace ovra {

enum class Format { ovpg, docx, ovsh, xlsx, csv, ovdk, odsl, pptx, pdf };

const char* format_name(Format f);

struct Options {
  std::optional<std::string> pages;
  std::optional<std::string> paper;
  std::optional<bool> backgrounds;
  bool notes = false;
  std::optional<std::string> sheet;
};

struct Job {
  uint32_t version = 0;
  std::string input;
  std::string output;
  Format from = Format::ovdk;
  Format to = Format::ovdk;
  bool overwrite = false;
  bool hidden_window = false;
  std::optional<Options> options;
};

struct Note {
  std::string kind;  // "lost" or "changed"
  std::string what;
};

struct Outcome {
  bool ok = false;
  std::optional<uint32_t> pages;
  std::vector<Note> notes;
  std::optional<std::string> error;
  std::optional<std::string> code;
  std::vector<std::string> outputs;
};

json::Status decode(json::Decoder& d, Format& f);
json::Status decode(json::Decoder& d, Options& o);
json::Status decode(json::Decoder& d, Job& j);
json::Status decode(json::Decoder& d, Note& n);
json::Status decode(json::Decoder& d, Outcome& o);

struct ConvertPaths {
  std::string job;
  std::string result;
};

// The job and result paths of the command line, or nothing. The switches may
// come in either order; the paths are used as written.
std::optional<ConvertPaths> parse_convert_args(const std::vector<std::string>& args);

Result<Job> read_job(const std::string& path);
// The Job as handed to the page, keys in declared order.
json::OrderedValue serialize_job(const Job& job);
json::OrderedValue write_note(const Note& note);
// One line of compact JSON, no line end.
std::string outcome_text(const Outcome& outcome);
Status write_outcome(const std::string& result_path, const Outcome& outcome);

// The conversion state shared with the commands; both set or both empty.
struct ConvertState {
  std::optional<Job> job;
  std::optional<std::string> result_path;
  // The outcome has been written; what comes after it changes nothing.
  bool answered = false;
};

// Whether the pair of formats is one the program converts.
bool converts(Format from, Format to);

// What the command line asks for, decided before any window exists.
struct NoJob {};
struct RefusedJob {
  std::string result_path;
  std::string code;  // "job" or "exists"
  std::string message;
};
using ConversionCheck = std::variant<NoJob, ConvertState, RefusedJob>;
ConversionCheck check_conversion(const std::vector<std::string>& args);

// The failed outcome of a refused job, written to the result path. A write
// that fails is reported on the standard error stream, since the converter
// could otherwise read a result left by an earlier run.
void write_failed_outcome(const std::string& result_path, const std::string& code,
                          const std::string& message);

// Start-up's use of the above: no job gives an empty state; an accepted job
// sets the conversion flag and gives the job; a refused one writes its result
// and ends the process with status 1.
ConvertState conversion_from_args(const std::vector<std::string>& args);
[[noreturn]] void fail_job(const std::string& result_path, const std::string& code,
                           const std::string& message);

// Set once when a job is accepted and never cleared: while it is set the
// deck opened as input is never written back and nothing is recorded as a
// recent file.
bool conversion_flag();
void set_conversion_flag();

}  // namespace ovra
