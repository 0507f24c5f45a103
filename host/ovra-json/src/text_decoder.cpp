/*
 * Reads JSON straight from the text by moving the cursor i_ forward over s_. The typed reads and
 * the generic parse_value share the same token, number and container steps. Nesting is recursion:
 * read_seq, read_map and read_record hand this same decoder to a callback that must consume
 * exactly one value, while enter() and leave() count the depth around it. next_element and
 * next_key stop at the closing bracket, which end_seq and end_map then consume. Errors take their
 * position from the cursor when they are made, and fix() adds one to those that have none.
 */
#include "text_decoder.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "ovra/utf8.h"

namespace ovra::json {
namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The index returned is the one the visitor's calls take; names are compared exactly, byte for
// byte.
std::optional<size_t> find_field(const RecordShape& shape, std::string_view key) {
  for (size_t k = 0; k < shape.fields.size(); ++k) {
    if (shape.fields[k] == key) return k;
  }
  return std::nullopt;
}

}  // namespace

// ---- Positions ---------------------------------------------------------------

Position TextDecoder::position_of(size_t index) const {
  std::string_view head = s_.substr(0, index);
  size_t nl = head.rfind('\n');
  size_t start_of_line = nl == std::string_view::npos ? 0 : nl + 1;
  size_t line = 1 + static_cast<size_t>(
                        std::count(head.begin(), head.begin() + static_cast<long>(start_of_line), '\n'));
  return Position{line, index - start_of_line};
}

Error TextDecoder::error(std::string message) const {
  // For errors found after the offending byte was consumed: i_ is one past it, which equals its
  // column counted from 1.
  return Error{std::move(message), position_of(i_)};
}

Error TextDecoder::peek_error(std::string message) const {
  return Error{std::move(message), position_of(std::min(s_.size(), i_ + 1))};
}

Status TextDecoder::fix(Status st) const {
  // A position set deeper down is kept, since it is nearer to the cause; bare sentences such as
  // those of invalid_type get theirs here.
  if (!st.ok() && !st.error().position) {
    st.error().position = position_of(std::min(s_.size(), i_ + 1));
  }
  return st;
}

int TextDecoder::skip_whitespace() {
  while (i_ < s_.size()) {
    char c = s_[i_];
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') break;
    ++i_;
  }
  return peek();
}

Status TextDecoder::enter() {
  // Callers run this before stepping over the bracket, so the error points at the bracket that
  // went too deep.
  if (--depth_ == 0) return peek_error("recursion limit exceeded");
  return {};
}

Status TextDecoder::end() {
  if (skip_whitespace() >= 0) return peek_error("trailing characters");
  return {};
}

// ---- Tokens ------------------------------------------------------------------

Status TextDecoder::parse_ident(std::string_view rest) {
  // The caller has consumed the first letter, so rest is "ull" for null. A wrong byte is consumed
  // before the refusal, which puts the position on it: "nulx" fails at column 4.
  for (char want : rest) {
    if (i_ >= s_.size()) return error("EOF while parsing a value");
    char c = s_[i_++];
    if (c != want) return error("expected ident");
  }
  return {};
}

Status TextDecoder::parse_hex4(uint32_t& out) {
  if (s_.size() - i_ < 4) {
    // Moving to the end makes the error name the end of the text, not the start of the cut escape.
    i_ = s_.size();
    return error("EOF while parsing a string");
  }
  uint32_t v = 0;
  // A bad digit is only noted, so all four are consumed and the position falls on the fourth,
  // whichever one was wrong.
  bool good = true;
  for (int k = 0; k < 4; ++k) {
    int d = hex_digit(s_[i_ + static_cast<size_t>(k)]);
    if (d < 0) good = false;
    v = v * 16 + static_cast<uint32_t>(d < 0 ? 0 : d);
  }
  i_ += 4;
  if (!good) return error("invalid escape");
  out = v;
  return {};
}

Status TextDecoder::parse_escape(std::string& out) {
  if (i_ >= s_.size()) return error("EOF while parsing a string");
  char c = s_[i_++];
  switch (c) {
    case '"': out.push_back('"'); return {};
    case '\\': out.push_back('\\'); return {};
    case '/': out.push_back('/'); return {};
    case 'b': out.push_back('\b'); return {};
    case 'f': out.push_back('\f'); return {};
    case 'n': out.push_back('\n'); return {};
    case 'r': out.push_back('\r'); return {};
    case 't': out.push_back('\t'); return {};
    case 'u': break;
    default: return error("invalid escape");
  }
  uint32_t n = 0;
  OVRA_JSON_TRY(parse_hex4(n));
  // A trailing surrogate cannot open a pair, and alone it is no character.
  if (n >= 0xDC00 && n <= 0xDFFF) return error("lone leading surrogate in hex escape");
  if (n < 0xD800 || n > 0xDBFF) {
    append_utf8(out, n);
    return {};
  }
  // A leading surrogate must be followed by an escaped trailing one.
  if (i_ >= s_.size()) return error("EOF while parsing a string");
  if (s_[i_++] != '\\') return error("unexpected end of hex escape");
  if (i_ >= s_.size()) return error("EOF while parsing a string");
  if (s_[i_++] != 'u') return error("unexpected end of hex escape");
  uint32_t n2 = 0;
  OVRA_JSON_TRY(parse_hex4(n2));
  if (n2 < 0xDC00 || n2 > 0xDFFF) return error("lone leading surrogate in hex escape");
  append_utf8(out, (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
  return {};
}

Status TextDecoder::parse_str(std::string& out) {
  out.clear();
  // The caller has consumed the opening quote. start marks the beginning of the raw run not yet
  // copied to out; it moves past each escape.
  size_t start = i_;
  bool escaped = false;
  for (;;) {
    while (i_ < s_.size()) {
      // The cast to unsigned matters: where char is signed, bytes of multi-byte characters would
      // be negative and pass for control characters below.
      unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++i_;
    }
    if (i_ >= s_.size()) return error("EOF while parsing a string");
    char c = s_[i_];
    if (c == '"') {
      out.append(s_.substr(start, i_ - start));
      ++i_;
      // Escapes only ever add valid text, so only raw runs can be invalid;
      // checking the whole string is the simple way to say so.
      if (!is_valid_utf8(escaped ? std::string_view(out) : s_.substr(start, i_ - 1 - start))) {
        return error("invalid unicode code point");
      }
      return {};
    }
    if (c == '\\') {
      out.append(s_.substr(start, i_ - start));
      ++i_;
      escaped = true;
      OVRA_JSON_TRY(parse_escape(out));
      start = i_;
      continue;
    }
    // Consuming the byte first puts the position on it. A raw line break is therefore reported at
    // column 0 of the next line.
    ++i_;
    return error("control character (\\u0000-\\u001F) found while parsing a string");
  }
}

// ---- Numbers -------------------------------------------------------------------

Status TextDecoder::parse_integer(bool positive, size_t start, Number& out) {
  // start is the index of the number's first byte, the minus included, because a fraction is read
  // again from that slice.
  if (i_ >= s_.size()) return error("EOF while parsing a value");
  char c = s_[i_++];
  if (c == '0') {
    // Leading zeros are refused, so "01" fails here, while "0", "0.5" and "0e1" go on to the tail.
    if (is_digit(peek())) return peek_error("invalid number");
    return parse_number_tail(positive, 0, start, out);
  }
  if (c < '1' || c > '9') return error("invalid number");
  uint64_t significand = static_cast<uint64_t>(c - '0');
  for (;;) {
    int p = peek();
    if (!is_digit(p)) return parse_number_tail(positive, significand, start, out);
    uint64_t digit = static_cast<uint64_t>(p - '0');
    // Tests for overflow before multiplying. With 1844674407370955161 read so far, a 5 still fits
    // and gives UINT64_MAX, but a 6 lowers the bound to 1844674407370955160 and takes this branch.
    if (significand > (UINT64_MAX - digit) / 10) {
      // Too large for 64 bits: it is read as a fraction.
      while (is_digit(peek())) ++i_;
      int q = peek();
      // The 0 is never used as a value: with a point or exponent next, the tail either fails or
      // reads the number again from its text.
      if (q == '.' || q == 'e' || q == 'E') return parse_number_tail(positive, 0, start, out);
      return parse_float_text(positive, start, out);
    }
    ++i_;
    significand = significand * 10 + digit;
  }
}

Status TextDecoder::parse_number_tail(bool positive, uint64_t significand, size_t start,
                                      Number& out) {
  // The steps below only check the form of the fraction and exponent; the value comes from the
  // whole slice afterwards. Any point or exponent makes the number a fraction, so "5.0" is not a
  // whole number for the typed reads.
  bool fraction = false;
  int p = peek();
  if (p == '.') {
    ++i_;
    bool digits = false;
    while (is_digit(peek())) {
      ++i_;
      digits = true;
    }
    // A point needs a digit after it: "1.x" is an invalid number, while "1." at the end of the
    // text is reported as cut short.
    if (!digits) {
      if (i_ < s_.size()) return peek_error("invalid number");
      return peek_error("EOF while parsing a value");
    }
    fraction = true;
    p = peek();
  }
  if (p == 'e' || p == 'E') {
    ++i_;
    int sign = peek();
    if (sign == '+' || sign == '-') ++i_;
    if (i_ >= s_.size()) return error("EOF while parsing a value");
    char d = s_[i_++];
    if (!is_digit(d)) return error("invalid number");
    while (is_digit(peek())) ++i_;
    fraction = true;
  }
  if (fraction) return parse_float_text(positive, start, out);
  if (positive) {
    out = Number{Number::kUnsigned, significand, 0, 0};
  } else if (significand != 0 && significand <= static_cast<uint64_t>(INT64_MAX) + 1) {
    // Negating in unsigned arithmetic avoids signed overflow: a significand of 2^63 wraps to the
    // bit pattern of INT64_MIN, which has no positive counterpart.
    out = Number{Number::kSigned, 0, static_cast<int64_t>(0 - significand), 0};
  } else {
    // "-0" and negatives beyond 64 bits are fractions.
    out = Number{Number::kFloat, 0, 0, -static_cast<double>(significand)};
  }
  return {};
}

Status TextDecoder::parse_float_text(bool positive, size_t start, Number& out) {
  std::string_view text = s_.substr(start, i_ - start);
  double v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars gives this one code for both too large and too small, and leaves v untouched, so
  // the text itself has to tell which it was.
  if (ec == std::errc::result_out_of_range) {
    // Decide between overflow (refused) and underflow (zero).
    std::string_view digits = text;
    if (!digits.empty() && digits[0] == '-') digits.remove_prefix(1);
    long exponent = 0;
    size_t e = digits.find_first_of("eE");
    if (e != std::string_view::npos) {
      std::string_view ex = digits.substr(e + 1);
      bool neg = !ex.empty() && ex[0] == '-';
      if (!ex.empty() && (ex[0] == '-' || ex[0] == '+')) ex.remove_prefix(1);
      // Saturate: only the sign and rough size matter here.
      for (char c : ex) {
        exponent = std::min<long>(exponent * 10 + (c - '0'), 1000000000L);
      }
      if (neg) exponent = -exponent;
      digits = digits.substr(0, e);
    }
    size_t dot = digits.find('.');
    // Without a point, dot is npos and substr takes all the digits.
    std::string_view whole = digits.substr(0, dot);
    size_t lead = whole.find_first_not_of('0');
    // magnitude is roughly the power of ten before the exponent is applied: the count of whole
    // digits after leading zeros, or minus the count of zeros that follow the point. So "123"
    // gives 3 and "0.001" gives -2.
    long magnitude = lead == std::string_view::npos ? -1 : static_cast<long>(whole.size() - lead);
    if (lead == std::string_view::npos && dot != std::string_view::npos) {
      std::string_view frac = digits.substr(dot + 1);
      size_t nz = frac.find_first_not_of('0');
      magnitude = nz == std::string_view::npos ? -100000 : -static_cast<long>(nz);
    }
    // A rough sum is enough, because only numbers far outside the range of double get here.
    // "1e400" gives 1 + 400 and is refused; "1e-400" gives 1 - 400 and becomes zero.
    if (magnitude + exponent > 0) return error("number out of range");
    v = 0.0;
  }
  // from_chars has already applied a minus, so this matters for the zero set above: "-1e-400"
  // becomes -0.0, keeping its sign.
  if (!positive) v = -std::abs(v);
  out = Number{Number::kFloat, 0, 0, v};
  return {};
}

// The wording must stay equal to describe() for parsed values, or the two roads would give
// different sentences for the same number.
std::string TextDecoder::describe_number(const Number& n) {
  switch (n.kind) {
    case Number::kUnsigned: return "integer `" + std::to_string(n.u) + "`";
    case Number::kSigned: return "integer `" + std::to_string(n.i) + "`";
    case Number::kFloat: return "floating point `" + format_f64(n.f) + "`";
  }
  return {};
}

// The kind is carried over into the value, so that 5 and 5.0 remain distinct after generic
// parsing.
Value TextDecoder::number_value(const Number& n) {
  switch (n.kind) {
    case Number::kUnsigned: return Value(n.u);
    case Number::kSigned: return Value(n.i);
    case Number::kFloat: return Value(n.f);
  }
  return Value();
}

// ---- Containers ----------------------------------------------------------------

Status TextDecoder::next_element(bool& first, bool& has) {
  // Leaves "]" unread for end_seq, so asking again at the end keeps answering has = false.
  // read_record relies on this to visit each field that a short array leaves out. first starts
  // true in the caller and is cleared by the first element.
  int c = skip_whitespace();
  if (c < 0) return peek_error("EOF while parsing a list");
  if (c == ']') {
    has = false;
    return {};
  }
  if (first) {
    first = false;
    has = true;
    return {};
  }
  if (c == ',') {
    ++i_;
    int d = skip_whitespace();
    if (d == ']') return peek_error("trailing comma");
    if (d < 0) return peek_error("EOF while parsing a value");
    has = true;
    return {};
  }
  return peek_error("expected `,` or `]`");
}

Status TextDecoder::end_seq() {
  int c = skip_whitespace();
  if (c == ']') {
    ++i_;
    return {};
  }
  // After a full read_seq the cursor is already at "]". A comma is met when a record's array form
  // holds more elements than it has fields, or when an error stopped the loop early.
  if (c == ',') {
    ++i_;
    if (skip_whitespace() == ']') return peek_error("trailing comma");
    return peek_error("trailing characters");
  }
  if (c >= 0) return peek_error("trailing characters");
  return peek_error("EOF while parsing a list");
}

Status TextDecoder::next_key(bool& first, bool& has) {
  // When has comes back true the cursor is on the key's opening quote, not past it; the caller
  // steps over the quote before parse_str. "}" is left for end_map.
  int c = skip_whitespace();
  if (c < 0) return peek_error("EOF while parsing an object");
  if (c == '}') {
    has = false;
    return {};
  }
  if (first) {
    first = false;
    if (c == '"') {
      has = true;
      return {};
    }
    return peek_error("key must be a string");
  }
  if (c == ',') {
    ++i_;
    int d = skip_whitespace();
    if (d == '"') {
      has = true;
      return {};
    }
    if (d == '}') return peek_error("trailing comma");
    if (d < 0) return peek_error("EOF while parsing a value");
    return peek_error("key must be a string");
  }
  return peek_error("expected `,` or `}`");
}

Status TextDecoder::parse_colon() {
  int c = skip_whitespace();
  if (c == ':') {
    ++i_;
    return {};
  }
  if (c >= 0) return peek_error("expected `:`");
  return peek_error("EOF while parsing an object");
}

Status TextDecoder::end_map() {
  int c = skip_whitespace();
  if (c == '}') {
    ++i_;
    return {};
  }
  if (c == ',') return peek_error("trailing comma");
  if (c >= 0) return peek_error("trailing characters");
  return peek_error("EOF while parsing an object");
}

// ---- Generic values ----------------------------------------------------------

Status TextDecoder::parse_value(Value& out) {
  int c = skip_whitespace();
  if (c < 0) return peek_error("EOF while parsing a value");
  switch (c) {
    case 'n':
      ++i_;
      OVRA_JSON_TRY(parse_ident("ull"));
      out = nullptr;
      return {};
    case 't':
      ++i_;
      OVRA_JSON_TRY(parse_ident("rue"));
      out = true;
      return {};
    case 'f':
      ++i_;
      OVRA_JSON_TRY(parse_ident("alse"));
      out = false;
      return {};
    case '"': {
      ++i_;
      std::string s;
      OVRA_JSON_TRY(parse_str(s));
      out = std::move(s);
      return {};
    }
    case '[':
      // out must be an array before the callback pushes to it. Going through read_seq gives
      // generic values the same depth limit as typed ones; the callback ignores its decoder
      // argument because that is this object.
      out = Value::array();
      return read_seq("a sequence", [&](Decoder&) -> Status {
        Value element;
        OVRA_JSON_TRY(parse_value(element));
        out.push_back(std::move(element));
        return {};
      });
    case '{':
      out = Value::object();
      return read_map("a map", [&](std::string key, Decoder&) -> Status {
        // A repeated key keeps its last value.
        OVRA_JSON_TRY(parse_value(out[std::move(key)]));
        return {};
      });
    default:
      if (c == '-' || is_digit(c)) {
        size_t start = i_;
        bool positive = c != '-';
        if (!positive) ++i_;
        Number n;
        OVRA_JSON_TRY(parse_integer(positive, start, n));
        out = number_value(n);
        return {};
      }
      return peek_error("expected value");
  }
}

Status TextDecoder::invalid_type_here(std::string_view expected) {
  int c = peek();
  std::string found;
  switch (c) {
    case 'n':
      ++i_;
      OVRA_JSON_TRY(parse_ident("ull"));
      found = "null";
      break;
    case 't':
      ++i_;
      OVRA_JSON_TRY(parse_ident("rue"));
      found = "boolean `true`";
      break;
    case 'f':
      ++i_;
      OVRA_JSON_TRY(parse_ident("alse"));
      found = "boolean `false`";
      break;
    case '"': {
      ++i_;
      std::string s;
      OVRA_JSON_TRY(parse_str(s));
      found = describe(Value(s));
      break;
    }
    // Lists and objects are named without being read, so the position is that of the opening
    // bracket.
    case '[': found = "sequence"; break;
    case '{': found = "map"; break;
    default:
      if (c == '-' || is_digit(c)) {
        size_t start = i_;
        bool positive = c != '-';
        if (!positive) ++i_;
        Number n;
        OVRA_JSON_TRY(parse_integer(positive, start, n));
        found = describe_number(n);
        break;
      }
      return peek_error("expected value");
  }
  return fix(invalid_type(found, expected));
}

// ---- Typed reads ---------------------------------------------------------------

Status TextDecoder::read_string(std::string& out) {
  int c = skip_whitespace();
  if (c < 0) return peek_error("EOF while parsing a value");
  if (c != '"') return invalid_type_here("a string");
  ++i_;
  return fix(parse_str(out));
}

Status TextDecoder::read_bool(bool& out) {
  int c = skip_whitespace();
  if (c < 0) return peek_error("EOF while parsing a value");
  if (c == 't') {
    ++i_;
    OVRA_JSON_TRY(parse_ident("rue"));
    out = true;
    return {};
  }
  if (c == 'f') {
    ++i_;
    OVRA_JSON_TRY(parse_ident("alse"));
    out = false;
    return {};
  }
  return invalid_type_here("a boolean");
}

Status TextDecoder::read_number(Number& n, std::string_view expected) {
  int c = skip_whitespace();
  if (c < 0) return peek_error("EOF while parsing a value");
  // Anything that starts like a number goes to parse_integer, so "-x" is an invalid number and not
  // an invalid type.
  if (c != '-' && !is_digit(c)) return invalid_type_here(expected);
  size_t start = i_;
  bool positive = c != '-';
  if (!positive) ++i_;
  return parse_integer(positive, start, n);
}

Status TextDecoder::read_unsigned(uint64_t& out, uint64_t max, std::string_view expected) {
  Number n;
  OVRA_JSON_TRY(read_number(n, expected));
  // A whole number out of range has the right type but a bad value; a fraction has the wrong type,
  // even 1.0. "-0" is held as a fraction and is refused as one.
  switch (n.kind) {
    case Number::kUnsigned:
      if (n.u > max) return fix(invalid_value(describe_number(n), expected));
      out = n.u;
      return {};
    case Number::kSigned:
      return fix(invalid_value(describe_number(n), expected));
    case Number::kFloat:
      return fix(invalid_type(describe_number(n), expected));
  }
  return {};
}

Status TextDecoder::read_signed(int64_t& out, int64_t min, int64_t max, std::string_view expected) {
  Number n;
  OVRA_JSON_TRY(read_number(n, expected));
  switch (n.kind) {
    case Number::kUnsigned:
      // max must not be negative, or the cast would turn it into a huge limit. Numbers without a
      // minus arrive as kUnsigned, so the kSigned case below sees only negatives.
      if (n.u > static_cast<uint64_t>(max)) return fix(invalid_value(describe_number(n), expected));
      out = static_cast<int64_t>(n.u);
      return {};
    case Number::kSigned:
      if (n.i < min || n.i > max) return fix(invalid_value(describe_number(n), expected));
      out = n.i;
      return {};
    case Number::kFloat:
      return fix(invalid_type(describe_number(n), expected));
  }
  return {};
}

Status TextDecoder::read_float(double& out, std::string_view expected) {
  Number n;
  OVRA_JSON_TRY(read_number(n, expected));
  switch (n.kind) {
    // Whole numbers beyond 2^53 may round: 9007199254740993 becomes 9007199254740992.
    case Number::kUnsigned: out = static_cast<double>(n.u); break;
    case Number::kSigned: out = static_cast<double>(n.i); break;
    case Number::kFloat: out = n.f; break;
  }
  return {};
}

Status TextDecoder::read_option(bool& present) {
  // No value starts with "n" except null, so one byte decides. At the end of the text present
  // becomes true, and the read that follows reports the missing value.
  if (skip_whitespace() == 'n') {
    ++i_;
    OVRA_JSON_TRY(parse_ident("ull"));
    present = false;
    return {};
  }
  present = true;
  return {};
}

Status TextDecoder::read_value(Value& out) { return fix(parse_value(out)); }

Status TextDecoder::read_seq(std::string_view expecting,
                             const std::function<Status(Decoder&)>& element) {
  int c = skip_whitespace();
  if (c < 0) return peek_error("EOF while parsing a value");
  if (c != '[') return invalid_type_here(expecting);
  // If this refuses, the function returns without leave(). Past this point there must be no early
  // return, so that each level counted is given back.
  OVRA_JSON_TRY(enter());
  ++i_;
  bool first = true;
  Status ret;
  for (;;) {
    bool has = false;
    ret = next_element(first, has);
    if (!ret || !has) break;
    ret = element(*this);
    if (!ret) break;
  }
  // Runs even when the loop failed, but then its verdict is dropped: ret is the earlier error and
  // wins.
  Status tail = end_seq();
  leave();
  if (!ret) return fix(ret);
  return fix(tail);
}

Status TextDecoder::read_map(std::string_view expecting,
                             const std::function<Status(std::string key, Decoder&)>& member) {
  int c = skip_whitespace();
  if (c < 0) return peek_error("EOF while parsing a value");
  if (c != '{') return invalid_type_here(expecting);
  OVRA_JSON_TRY(enter());
  ++i_;
  bool first = true;
  Status ret;
  for (;;) {
    bool has = false;
    ret = next_key(first, has);
    if (!ret || !has) break;
    // Steps over the opening quote, where next_key left the cursor.
    ++i_;
    std::string key;
    ret = parse_str(key);
    if (!ret) break;
    ret = parse_colon();
    if (!ret) break;
    ret = member(std::move(key), *this);
    if (!ret) break;
  }
  Status tail = end_map();
  leave();
  if (!ret) return fix(ret);
  return fix(tail);
}

Status TextDecoder::read_record(const RecordShape& shape, RecordVisitor& visitor) {
  int c = skip_whitespace();
  if (c < 0) return peek_error("EOF while parsing a value");
  if (c == '{') {
    OVRA_JSON_TRY(enter());
    ++i_;
    std::vector<bool> seen(shape.fields.size(), false);
    bool first = true;
    Status ret;
    for (;;) {
      bool has = false;
      ret = next_key(first, has);
      if (!ret || !has) break;
      ++i_;
      std::string key;
      ret = parse_str(key);
      if (!ret) break;
      std::optional<size_t> k = find_field(shape, key);
      if (k) {
        // A repeat is refused before its value is read, so the first value stays in the record.
        // This differs from generic objects, where the last one wins.
        if (seen[*k]) {
          ret = duplicate_field(key);
          break;
        }
        ret = parse_colon();
        if (!ret) break;
        ret = visitor.field(*k, *this);
        if (!ret) break;
        seen[*k] = true;
      } else {
        ret = parse_colon();
        if (!ret) break;
        // The value of an undeclared key is parsed in full even when it is dropped: the cursor has
        // to get past it, and malformed text inside it still fails the record.
        Value v;
        ret = parse_value(v);
        if (!ret) break;
        if (shape.keeps_extra) visitor.extra(std::move(key), std::move(v));
      }
    }
    if (ret) {
      // Defaults and missing fields are settled only after the whole object was read without
      // error, in declared order, stopping at the first refusal.
      for (size_t k = 0; k < seen.size() && ret; ++k) {
        if (!seen[k]) ret = visitor.absent(k);
      }
    }
    // Closing comes before fix(), so a missing field is placed after the "}" was consumed: "{}"
    // reports column 2.
    Status tail = end_map();
    leave();
    if (!ret) return fix(ret);
    return fix(tail);
  }
  if (c == '[' && shape.accepts_array) {
    OVRA_JSON_TRY(enter());
    ++i_;
    bool first = true;
    Status ret;
    // Elements match fields by position. The loop never looks past the last field, so for one
    // field "[1,2]" fails in end_seq with "trailing characters".
    for (size_t k = 0; k < shape.fields.size(); ++k) {
      bool has = false;
      ret = next_element(first, has);
      if (!ret) break;
      ret = has ? visitor.field(k, *this) : visitor.short_array(k, shape.fields.size());
      if (!ret) break;
    }
    Status tail = end_seq();
    leave();
    if (!ret) return fix(ret);
    return fix(tail);
  }
  return invalid_type_here(shape.expecting);
}

Status TextDecoder::read_enum(std::span<const std::string_view> variants, size_t& index) {
  int c = skip_whitespace();
  if (c < 0) return peek_error("EOF while parsing a value");
  auto lookup = [&](const std::string& name) -> Status {
    for (size_t k = 0; k < variants.size(); ++k) {
      // Names must match exactly, and index is left untouched when none does.
      if (variants[k] == name) {
        index = k;
        return {};
      }
    }
    return unknown_variant(name, variants);
  };
  if (c == '"') {
    ++i_;
    std::string name;
    OVRA_JSON_TRY(fix(parse_str(name)));
    return fix(lookup(name));
  }
  if (c == '{') {
    // {"name": null}, the long form of a unit variant.
    OVRA_JSON_TRY(enter());
    ++i_;
    Status ret;
    if (skip_whitespace() != '"') {
      ret = peek_error("key must be a string");
    } else {
      ++i_;
      std::string name;
      ret = parse_str(name);
      // lookup's error has no position, and the return of ret below does not call fix(), so it is
      // added here, while the cursor is still just after the name.
      if (ret) ret = fix(lookup(name));
      if (ret) ret = parse_colon();
      if (ret) {
        bool present = true;
        ret = read_option(present);
        // Only null may stand as the value. read_option has consumed a null; anything else is
        // still unread and is named in the error.
        if (ret && present) ret = invalid_type_here("unit variant");
      }
    }
    leave();
    if (!ret) return ret;
    // One name is all this form holds, so a comma here is refused like any other byte that is not
    // "}".
    int d = skip_whitespace();
    if (d == '}') {
      ++i_;
      return {};
    }
    if (d >= 0) return error("expected value");
    return error("EOF while parsing an object");
  }
  return peek_error("expected value");
}

}  // namespace ovra::json
