// The host's one XML reader: a pull reader over a byte slice that copies
// nothing, gives every event with the offsets of its first byte and of the
// byte after it, stops at the first error, and never fetches or expands
// anything. Writing every event's bytes in turn gives back the input up to
// where reading stopped, so callers can edit XML as byte ranges.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ovra::xml {

enum class Kind {
  start_tag,               // <name attrs>
  empty_tag,               // <name attrs/>
  end_tag,                 // </name>
  text,                    // character data up to the next "<" or "&"
  reference,               // &name; in text, neither resolved nor tested
  cdata,                   // <![CDATA[...]]>
  comment,                 // <!--...-->
  declaration,             // <?xml ...?>
  processing_instruction,  // <?target ...?>
  doctype,                 // <!DOCTYPE ...>, internal subset passed over
  end,                     // end of input
};

struct Event {
  Kind kind = Kind::end;
  // Offsets into the input: the event's first byte and the byte after it.
  size_t start = 0;
  size_t end = 0;
  // Tags: the qualified name as written. A reference: the text between "&"
  // and ";". A declaration or processing instruction: its target.
  std::string_view name;
  // Tags: the raw attribute bytes between the name and ">" (or "/>").
  // Text: the text. CDATA, comment: what stands between the delimiters.
  // Processing instruction, declaration: what follows the target.
  // Document type: what follows "<!DOCTYPE" up to its closing ">".
  std::string_view body;

  bool is_tag() const { return kind == Kind::start_tag || kind == Kind::empty_tag; }
};

struct Error {
  size_t offset = 0;
  std::string reason;

  // "{reason} at byte {offset}": the sentence callers pass on.
  std::string text() const;
};

// Callers walk element trees recursively; this bounds their stacks. The
// deepest part seen in real presentations is 22 elements deep.
inline constexpr size_t kMaxDepth = 1024;

class Reader {
 public:
  explicit Reader(std::string_view input) : in_(input) {}

  // Reads the next event into `e`. False on an error; the same error comes
  // back on every later call. After the end event, every later call gives
  // the end event again.
  bool next(Event& e);

  const Error& error() const { return error_; }
  bool failed() const { return failed_; }
  // The byte after the last event read; after an error, where it lies (the
  // start of the construct that could not be read, or the fault inside it).
  size_t position() const { return pos_; }
  // Elements open now. Open elements at the end of input are no error.
  size_t depth() const { return open_.size(); }
  // The qualified name of the open element `i` levels up (0: innermost).
  std::string_view open_name(size_t i = 0) const { return open_[open_.size() - 1 - i]; }
  std::string_view input() const { return in_; }
  std::string_view bytes_of(const Event& e) const { return in_.substr(e.start, e.end - e.start); }

 private:
  bool fail(size_t at, std::string reason);
  bool read_markup(Event& e);
  bool read_tag(Event& e);
  bool read_end_tag(Event& e);
  bool read_bang(Event& e);
  bool read_pi(Event& e);
  bool read_doctype(Event& e);

  std::string_view in_;
  size_t pos_ = 0;
  std::vector<std::string_view> open_;
  Error error_;
  bool failed_ = false;
};

}  // namespace ovra::xml
