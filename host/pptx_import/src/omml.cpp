/*
 * Converts Office math markup to MathML and wraps the result in HTML. omml_to_mathml builds a node
 * tree from the XML events with an explicit stack, then convert_omml_element walks it, choosing
 * the MathML form by element name and recursing through argument and children_of. Input that
 * cannot be read or yields nothing visible gives no value, and equation_html then shows a labelled
 * box instead. In both cases the source markup stays in an attribute of the span.
 */
#include "ovra/omml.h"

#include <unicode/uchar.h>

#include "ovra/pptx_reader.h"
#include "ovra/unicode_space.h"
#include "ovra/xml/attributes.h"
#include "ovra/xml/reader.h"
#include "ovra/xml/text.h"

namespace ovra::pptx {
namespace {

constexpr std::string_view kMathNs = "http://www.w3.org/1998/Math/MathML";

// Prefixes are dropped without being resolved, so m:r and r are treated as the same element.
std::string_view local_name(std::string_view name) {
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The five entities and numeric references (a lower-case x for hex); any
// other reference gives nothing.
std::string reference_text(std::string_view name) {
  if (name.starts_with("#X")) return "";
  return xml::resolve_reference(name).value_or("");
}

std::string decode_value(std::string_view raw) {
  std::string out;
  for (size_t i = 0; i < raw.size();) {
    if (raw[i] != '&') {
      out.push_back(raw[i++]);
      continue;
    }
    size_t semi = raw.find(';', i + 1);
    // An ampersand with no semicolon after it is no reference, so the rest of the value is kept
    // literally.
    if (semi == std::string_view::npos) {
      out.append(raw.substr(i));
      break;
    }
    out += reference_text(raw.substr(i + 1, semi - i - 1));
    i = semi + 1;
  }
  return out;
}

std::string esc(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out.push_back(c);
  }
  return out;
}

// Only direct children are searched and the first match wins. The pointer refers into the parent's
// child list and lasts only as long as that list is unchanged.
const OmmlNode* child(const OmmlNode& n, std::string_view name) {
  for (const OmmlNode& c : n.children) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// Looks up the val attribute of element q inside the property element p of n. For a fraction whose
// fPr holds a type with val "lin", property(n, "fPr", "type") gives "lin". An absent value and an
// empty one stay distinct, which the delimiters rely on.
std::optional<std::string> property(const OmmlNode& n, std::string_view p, std::string_view q) {
  const OmmlNode* props = child(n, p);
  const OmmlNode* value = props ? child(*props, q) : nullptr;
  if (!value) return std::nullopt;
  for (const auto& [k, v] : value->attributes) {
    if (k == "val") return v;
  }
  return std::nullopt;
}

bool on(const std::optional<std::string>& v) { return v && (*v == "1" || *v == "on" || *v == "true"); }

// Calls back into convert_omml_element, so recursion goes as deep as the tree; omml_to_mathml
// bounds that while building it.
std::string children_of(const OmmlNode& n) {
  std::string out;
  for (const OmmlNode& c : n.children) out += convert_omml_element(c);
  return out;
}

// The wrapper is written even when the part is missing. MathML elements such as msub and mfrac
// tell their parts apart by position, so leaving one out would shift the others or make the
// element invalid.
std::string argument(const OmmlNode* n) { return "<mrow>" + (n ? children_of(*n) : std::string()) + "</mrow>"; }
std::string argument(const OmmlNode& n, std::string_view name) { return argument(child(n, name)); }

// ASCII is decided directly, code points from 0x80 to 0xA9 are never letters, and ICU answers for
// the rest.
bool is_letter(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return c > 0xA9 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Joins the run's text pieces first, so a number split between two of them stays one token. The
// text is then cut into numbers, identifiers and operators, dropping spaces: "2x + 1" gives mn 2,
// mi x, mo + and mn 1.
std::string run_tokens(const OmmlNode& run) {
  std::string text;
  for (const OmmlNode& c : run.children) {
    if (c.name == "t") text += c.text;
  }
  const std::string sty = property(run, "rPr", "sty").value_or("i");
  const OmmlNode* rpr = child(run, "rPr");
  // Upright text keeps a word together, so "sin" becomes one identifier; in the other styles each
  // letter is its own.
  const bool upright = sty == "p" || (rpr && child(*rpr, "nor"));
  const std::string variant = sty == "b" ? " mathvariant=\"bold\"" : sty == "bi" ? " mathvariant=\"bold-italic\"" : "";
  std::string out;
  for (size_t i = 0; i < text.size();) {
    auto [cp, len] = detail::code_point_at(text, i);
    // A length of zero would stall the loop, so at least one byte is always consumed.
    if (!len) len = 1;
    if (detail::is_unicode_space(cp)) {
      i += len;
      continue;
    }
    if (is_digit(text[i]) || (text[i] == '.' && i + 1 < text.size() && is_digit(text[i + 1]))) {
      // The scan takes digits, dots and commas, then gives trailing separators back. "3.14,"
      // yields the number 3.14, and the comma becomes an operator on the next pass.
      size_t end = i + 1;
      while (end < text.size() && (is_digit(text[end]) || text[end] == '.' || text[end] == ',')) ++end;
      while (end > i + 1 && (text[end - 1] == '.' || text[end - 1] == ',')) --end;
      out += "<mn" + variant + ">" + esc(text.substr(i, end - i)) + "</mn>";
      i = end;
      continue;
    }
    if (is_letter(cp)) {
      size_t end = i + len;
      if (upright) {
        while (end < text.size()) {
          auto [next, next_len] = detail::code_point_at(text, end);
          if (!next_len || !is_letter(next)) break;
          end += next_len;
        }
        // MathML draws a single-letter identifier in italics by default, so an upright one has to
        // say normal explicitly.
        out += "<mi" + (variant.empty() ? std::string(" mathvariant=\"normal\"") : variant) + ">" +
               esc(text.substr(i, end - i)) + "</mi>";
      } else {
        out += "<mi" + variant + ">" + esc(text.substr(i, end - i)) + "</mi>";
      }
      i = end;
      continue;
    }
    out += "<mo>" + esc(text.substr(i, len)) + "</mo>";
    i += len;
  }
  return out;
}

// Without a stated character the operator is the integral sign. A limit is written only if it is
// not hidden and its element has children, so an empty one leaves no gap.
std::string nary(const OmmlNode& n) {
  const std::string chr = property(n, "naryPr", "chr").value_or("\u222B");
  const OmmlNode* sub = child(n, "sub");
  const OmmlNode* sup = child(n, "sup");
  const bool lower = !on(property(n, "naryPr", "subHide")) && sub && !sub->children.empty();
  const bool upper = !on(property(n, "naryPr", "supHide")) && sup && !sup->children.empty();
  const auto loc = property(n, "naryPr", "limLoc");
  // A stated limit location decides whether limits sit beside the operator or above and below it.
  // Otherwise the character does: U+222B to U+222E, the integral signs, take them at the side,
  // while a sum such as U+2211 takes them above and below.
  bool scripts = false;
  if (loc == std::optional<std::string>("subSup")) {
    scripts = true;
  } else if (loc != std::optional<std::string>("undOvr")) {
    auto [first, len] = detail::code_point_at(chr, 0);
    scripts = len && first >= 0x222B && first <= 0x222E;
  }
  const std::string op = "<mo largeop=\"true\">" + esc(chr) + "</mo>";
  std::string limits;
  if (lower && upper) {
    const char* el = scripts ? "msubsup" : "munderover";
    limits = std::string("<") + el + ">" + op + argument(sub) + argument(sup) + "</" + el + ">";
  } else if (lower) {
    const char* el = scripts ? "msub" : "munder";
    limits = std::string("<") + el + ">" + op + argument(sub) + "</" + el + ">";
  } else if (upper) {
    const char* el = scripts ? "msup" : "mover";
    limits = std::string("<") + el + ">" + op + argument(sup) + "</" + el + ">";
  } else {
    limits = op;
  }
  return "<mrow>" + limits + argument(n, "e") + "</mrow>";
}

// A missing property means the default character, but one stated as empty means no fence on that
// side. Two arguments with no properties come out as an opening parenthesis, the first, a bar, the
// second and a closing parenthesis.
std::string delimiter(const OmmlNode& n) {
  const std::string beg = property(n, "dPr", "begChr").value_or("(");
  const std::string end = property(n, "dPr", "endChr").value_or(")");
  const std::string sep = property(n, "dPr", "sepChr").value_or("|");
  std::string joined;
  bool first = true;
  for (const OmmlNode& c : n.children) {
    if (c.name != "e") continue;
    if (!first) joined += "<mo>" + esc(sep) + "</mo>";
    first = false;
    joined += argument(&c);
  }
  std::string out = "<mrow>";
  if (!beg.empty()) out += "<mo fence=\"true\">" + esc(beg) + "</mo>";
  out += joined;
  if (!end.empty()) out += "<mo fence=\"true\">" + esc(end) + "</mo>";
  return out + "</mrow>";
}

// An equation array has one single-cell row per e child, while a matrix nests its e cells in mr
// rows. Other children, such as property elements, are skipped.
std::string table_rows(const OmmlNode& n, bool matrix) {
  std::string out = "<mtable>";
  for (const OmmlNode& c : n.children) {
    if (!matrix && c.name == "e") {
      out += "<mtr><mtd>" + argument(&c) + "</mtd></mtr>";
    } else if (matrix && c.name == "mr") {
      out += "<mtr>";
      for (const OmmlNode& cell : c.children) {
        if (cell.name == "e") out += "<mtd>" + argument(&cell) + "</mtd>";
      }
      out += "</mtr>";
    }
  }
  return out + "</mtable>";
}

}  // namespace

// Fills in only the name and the attributes from one tag; the caller adds text and children as
// later events arrive.
OmmlNode parse_omml(std::string_view tag) {
  OmmlNode node;
  size_t start = tag.starts_with('<') ? 1 : 0;
  size_t end = tag.find_first_of(" \t\r\n/>", start);
  if (end == std::string_view::npos) end = tag.size();
  node.name = std::string(local_name(tag.substr(start, end - start)));
  std::string_view raw = tag.substr(end);
  // The self-closing ending is tested first, since it also ends in ">" and its slash would
  // otherwise be left among the attributes.
  if (raw.ends_with("/>")) raw.remove_suffix(2);
  else if (raw.ends_with(">")) raw.remove_suffix(1);
  xml::Attributes attributes(raw, 0);
  xml::Attribute a;
  while (attributes.next(a)) node.attributes.emplace_back(std::string(local_name(a.name)), decode_value(a.value));
  return node;
}

std::string convert_omml_element(const OmmlNode& n) {
  const std::string& name = n.name;
  // Property elements describe their parent, which reads them through property(), so they produce
  // no output of their own.
  if (name.size() >= 2 && name.ends_with("Pr")) return "";
  if (name == "r") return run_tokens(n);
  if (name == "f") {
    const auto type = property(n, "fPr", "type");
    if (type == std::optional<std::string>("lin")) return "<mrow>" + argument(n, "num") + "<mo>/</mo>" + argument(n, "den") + "</mrow>";
    if (type == std::optional<std::string>("noBar")) {
      return "<mfrac linethickness=\"0\">" + argument(n, "num") + argument(n, "den") + "</mfrac>";
    }
    return "<mfrac>" + argument(n, "num") + argument(n, "den") + "</mfrac>";
  }
  if (name == "sSub") return "<msub>" + argument(n, "e") + argument(n, "sub") + "</msub>";
  if (name == "sSup") return "<msup>" + argument(n, "e") + argument(n, "sup") + "</msup>";
  if (name == "sSubSup") return "<msubsup>" + argument(n, "e") + argument(n, "sub") + argument(n, "sup") + "</msubsup>";
  if (name == "sPre") {
    // In mmultiscripts, whatever follows the mprescripts mark is placed to the left of the base,
    // subscript before superscript.
    return "<mmultiscripts>" + argument(n, "e") + "<mprescripts/>" + argument(n, "sub") + argument(n, "sup") +
           "</mmultiscripts>";
  }
  if (name == "rad") {
    const OmmlNode* deg = child(n, "deg");
    // A hidden or empty degree gives a plain square root, so no empty index is reserved.
    if (deg && !deg->children.empty() && !on(property(n, "radPr", "degHide"))) {
      return "<mroot>" + argument(n, "e") + argument(deg) + "</mroot>";
    }
    return "<msqrt>" + argument(n, "e") + "</msqrt>";
  }
  if (name == "nary") return nary(n);
  if (name == "d") return delimiter(n);
  if (name == "groupChr") {
    const std::string chr = property(n, "groupChrPr", "chr").value_or("\u23DF");
    if (property(n, "groupChrPr", "pos") == std::optional<std::string>("top")) {
      return "<mover>" + argument(n, "e") + "<mo>" + esc(chr) + "</mo></mover>";
    }
    return "<munder>" + argument(n, "e") + "<mo>" + esc(chr) + "</mo></munder>";
  }
  // U+2061 is the invisible function application sign, which tells a renderer that the name
  // applies to the argument.
  if (name == "func") return "<mrow>" + argument(n, "fName") + "<mo>&#x2061;</mo>" + argument(n, "e") + "</mrow>";
  if (name == "acc") {
    const std::string chr = property(n, "accPr", "chr").value_or("\u0302");
    return "<mover accent=\"true\">" + argument(n, "e") + "<mo>" + esc(chr) + "</mo></mover>";
  }
  if (name == "bar") {
    if (property(n, "barPr", "pos") == std::optional<std::string>("top")) {
      return "<mover accent=\"true\">" + argument(n, "e") + "<mo>\u00AF</mo></mover>";
    }
    return "<munder accentunder=\"true\">" + argument(n, "e") + "<mo>_</mo></munder>";
  }
  if (name == "limLow") return "<munder>" + argument(n, "e") + argument(n, "lim") + "</munder>";
  if (name == "limUpp") return "<mover>" + argument(n, "e") + argument(n, "lim") + "</mover>";
  if (name == "eqArr") return table_rows(n, false);
  if (name == "m") return table_rows(n, true);
  if (name == "borderBox") return "<menclose notation=\"box\">" + argument(n, "e") + "</menclose>";
  // Any other element is transparent: its children are converted in order and text directly inside
  // it is ignored. The oMath and oMathPara wrappers take this path.
  return children_of(n);
}

std::optional<std::string> omml_to_mathml(std::string_view omml, bool display) {
  // The open nodes, the document node at the bottom; built without
  // recursion.
  std::vector<OmmlNode> stack(1);
  xml::Reader reader(omml);
  xml::Event e;
  while (true) {
    if (!reader.next(e)) return std::nullopt;
    if (e.kind == xml::Kind::end) break;
    switch (e.kind) {
      case xml::Kind::start_tag:
        // The stack also holds the document node, so at most kMostOmmlDepth elements can be open.
        // This limits the recursion of the conversion as well.
        if (stack.size() > kMostOmmlDepth) return std::nullopt;
        stack.push_back(parse_omml(reader.bytes_of(e)));
        break;
      case xml::Kind::empty_tag:
        stack.back().children.push_back(parse_omml(reader.bytes_of(e)));
        break;
      case xml::Kind::end_tag: {
        if (stack.size() < 2) return std::nullopt;
        // The node is moved out before the pop destroys its slot, then attached to its parent,
        // which has become the new top.
        OmmlNode done = std::move(stack.back());
        stack.pop_back();
        stack.back().children.push_back(std::move(done));
        break;
      }
      case xml::Kind::text:
      case xml::Kind::cdata:  // character data, written another way
        stack.back().text.append(e.body);
        break;
      case xml::Kind::reference:
        stack.back().text += reference_text(e.name);
        break;
      default:
        break;
    }
  }
  // Elements still open at the end are no fault of the reader; they were
  // never closed into the tree.
  if (stack.size() != 1) return std::nullopt;
  const OmmlNode& document = stack.front();
  if (document.children.empty()) return std::nullopt;
  // Only the first top-level element is converted, and it must be one of the two math wrappers.
  const OmmlNode& top = document.children.front();
  if (top.name != "oMath" && top.name != "oMathPara") return std::nullopt;
  std::string converted = convert_omml_element(top);
  // Grouping alone shows nothing, so it is stripped from a copy to see whether anything remains. A
  // delimiter with both fences stated as empty and an empty argument leaves just nested mrow tags
  // and counts as no formula.
  std::string bare = converted;
  for (std::string_view tag : {"<mrow>", "</mrow>"}) {
    for (size_t at = bare.find(tag); at != std::string::npos; at = bare.find(tag, at)) bare.erase(at, tag.size());
  }
  if (bare.empty()) return std::nullopt;
  return "<math xmlns=\"" + std::string(kMathNs) + "\"" + (display ? " display=\"block\"" : "") + ">" + converted +
         "</math>";
}

std::string equation_html(std::string_view omml) {
  const std::string source = escape_markup(omml);
  if (auto math = omml_to_mathml(omml, false)) {
    return "<span data-od-omml=\"" + source + "\" style=\"display: inline-block; font-style: normal;\">" + *math + "</span>";
  }
  return "<span data-od-omml=\"" + source +
         "\" title=\"This equation was not converted\" style=\"display: inline-block; border: 1px dashed "
         "var(--od-muted); padding: 0 0.6vmin; color: var(--od-muted); font-style: normal;\">[equation]</span>";
}

}  // namespace ovra::pptx
