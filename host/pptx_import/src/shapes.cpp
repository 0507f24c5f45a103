// One forward pass over a slide's XML: the element stack by local name, at
// most one shape open, the groups around it, and at most one colour open
// whose value lands where the open elements say when it closes.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "frame_read.h"
#include "ovra/pptx_reader.h"
#include "ovra/pptx_shape.h"
#include "ovra/unicode_space.h"
#include "ovra/xml/names.h"
#include "ovra/xml/reader.h"

namespace ovra::pptx {
namespace {

using xml::Event;
using xml::Kind;

// Both namespace strings go into an equation's markup when it is cut out of the slide, because the
// declarations may sit on an ancestor that the cut leaves behind.
constexpr std::string_view kMathNs = "http://schemas.openxmlformats.org/officeDocument/2006/math";
constexpr std::string_view kDrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/main";

// Decides both which start tags open a shape and which end tags finish one. Groups are left out
// because they nest and have a stack of their own.
std::optional<ShapeKind> shape_kind(std::string_view local) {
  if (local == "sp") return ShapeKind::shape;
  if (local == "pic") return ShapeKind::picture;
  if (local == "graphicFrame") return ShapeKind::frame;
  if (local == "cxnSp") return ShapeKind::connector;
  return std::nullopt;
}

// The elements that open a colour in start() and close it in end(); both sides must agree on this
// list, or colour_open_ would stay set.
bool is_colour_element(std::string_view local) {
  return local == "srgbClr" || local == "sysClr" || local == "prstClr" || local == "schemeClr";
}

bool is_blank(std::string_view s) { return detail::trim_unicode_space(s).empty(); }

// An unsigned 8-bit level: an optional "+" and digits, at most 255.
uint8_t read_level(const std::optional<std::string>& text) {
  if (!text) return 0;
  std::string_view s = *text;
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  // Three characters at most keep v at 999 or less before the final range test. So "+12" gives 12,
  // while "256" and the four-character "0012" both give 0.
  if (s.empty() || s.size() > 3) return 0;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v > 255 ? 0 : static_cast<uint8_t>(v);
}

// Reads an optional sign and digits; absent, malformed or out-of-range text gives 0. For example
// "-25000" gives -25000, and "12.5" gives 0 because of the dot.
int32_t read_i32(const std::optional<std::string>& text) {
  if (!text || text->empty()) return 0;
  std::string_view s = *text;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return 0;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
    // Tested after each digit so that a long run of digits cannot overflow the 64-bit sum. The
    // limit is one above the largest positive value because -2147483648 is valid; the test after
    // the sign is applied rejects +2147483648.
    if (v > 2147483648LL) return 0;
  }
  if (negative) v = -v;
  if (v > 2147483647LL || v < -2147483648LL) return 0;
  return static_cast<int32_t>(v);
}

// An empty action or id counts as absent, while an empty tooltip is kept. The result has a value
// even when the tag carries none of the three.
std::optional<ClickAction> read_click(std::string_view tag) {
  ClickAction c;
  if (auto a = xml_attr(tag, "action"); a && !a->empty()) c.action_uri = a;
  if (auto r = xml_attr(tag, "id"); r && !r->empty()) c.rel_id = r;
  if (auto t = xml_attr(tag, "tooltip")) c.tooltip = unescape_text(*t);
  return c;
}

// A numbering scheme is a short ASCII word; anything else counts as the
// plain arabic one.
std::string numbering_scheme(const std::optional<std::string>& type) {
  if (!type || type->empty() || type->size() > 40) return default_auto_number();
  for (char c : *type) {
    const bool ascii_alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!ascii_alnum) return default_auto_number();
  }
  return *type;
}

// Accepts whole numbers from 1 to 32767 and falls back to 1 for everything else: "7" gives 7,
// while "0", "2.5" and a missing attribute give 1.
uint32_t numbering_start(const std::optional<std::string>& text) {
  auto v = number_of(text);
  if (!v || *v != std::floor(*v) || *v < 1 || *v > 32767) return 1;
  return static_cast<uint32_t>(*v);
}

// A character bullet and an automatic number exclude each other, so each branch clears the other's
// field and the later element wins. Font and size are independent of that choice.
void read_bullet(Paragraph& p, std::string_view tag, std::string_view local) {
  if (local == "buNone") {
    p.no_bullet = true;
  } else if (local == "buChar") {
    p.has_bullet = true;
    p.auto_number.reset();
    auto c = xml_attr(tag, "char");
    p.bullet_char = c ? std::optional<std::string>(decode_single_entity(*c)) : std::nullopt;
  } else if (local == "buAutoNum") {
    p.has_bullet = true;
    p.bullet_char.reset();
    p.auto_number = numbering_scheme(xml_attr(tag, "type"));
    p.start_at = numbering_start(xml_attr(tag, "startAt"));
  } else if (local == "buFont") {
    p.bullet_font = xml_attr(tag, "typeface");
  } else if (local == "buSzPct") {
    auto v = attr_percent(tag, "val");
    // The value is compared as a fraction, so sizes above 20 percent and up to 400 percent of the
    // text are kept; others leave the size unset.
    p.bullet_size_pct = v && *v > 0.2 && *v <= 4 ? v : std::nullopt;
  } else if (local == "buSzPts") {
    auto v = number_of(xml_attr(tag, "val"));
    // The attribute counts hundredths of a point: 1200 becomes 12. Results outside 1 to 4000
    // points are dropped.
    p.bullet_size_pts = v && *v / 100 >= 1 && *v / 100 <= 4000 ? std::optional<double>(*v / 100) : std::nullopt;
  }
}

// The off and ext fields place the group's box in its parent's coordinates; the ch fields describe
// the same box in the coordinates its children use. finish_shape() maps from the second to the
// first.
struct Group {
  double off_x = 0, off_y = 0, ext_cx = 0, ext_cy = 0;
  double ch_off_x = 0, ch_off_y = 0, ch_ext_cx = 0, ch_ext_cy = 0;
  std::optional<std::string> fill;
  // The specified flag records that the group stated a fill or the lack of one. A group without it
  // is passed over when a shape asks for its group's fill.
  bool no_fill = false, specified = false;
  std::optional<std::string> id;
};

// Keeps a view of the slide text and a reference to the table, so both must outlive the walk.
// run() moves the result out, so an object is good for one walk.
class Walk {
 public:
  Walk(std::string_view text, const ColourTable& table) : text_(text), table_(table) {}

  ShapeTree run() {
    xml::Reader reader(text_);
    Event e;
    bool ended = false;
    while (reader.next(e)) {
      if (e.kind == Kind::end) {
        ended = true;
        break;
      }
      handle(reader, e);
    }
    // Only the reader's end event counts as a complete read. If next() gives up earlier, the
    // shapes finished so far are still returned, with broken set.
    out_.broken = !ended;
    if (passed_over_) out_.notes.push_back(too_many_shapes_note(passed_over_));
    for (Shape& s : out_.shapes) apply_autofit(s);
    // Inserted last and at the front, so the background precedes every shape and does not count
    // towards kMostSlideShapes. Only the first one collected is used.
    if (!backgrounds_.empty()) out_.shapes.insert(out_.shapes.begin(), std::move(backgrounds_.front()));
    return std::move(out_);
  }

 private:
  // Looks for an element at any depth. handle() calls start() before pushing a name and end()
  // after popping it, so both see the ancestors only, never the element itself. The context tests
  // below rely on this.
  bool has(std::string_view local) const {
    for (std::string_view s : stack_) {
      if (s == local) return true;
    }
    return false;
  }
  std::string_view parent() const { return stack_.empty() ? std::string_view() : stack_.back(); }

  void handle(const xml::Reader& reader, const Event& e) {
    if (e.kind == Kind::start_tag || e.kind == Kind::empty_tag) {
      const std::string_view local = xml::local_after_first(e.name);
      // Must run before the push: parent() then names the enclosing element, and has() does not
      // find the element being started.
      start(reader.bytes_of(e), local, e);
      if (e.kind == Kind::start_tag) {
        stack_.push_back(local);
      } else {
        empty_end(local, e);
      }
      return;
    }
    if (e.kind == Kind::end_tag) {
      // The innermost open element is what closes, under the name it was opened with; the end
      // tag's own name matters only when the stack is empty.
      const std::string_view local = stack_.empty() ? xml::local_after_first(e.name) : stack_.back();
      if (!stack_.empty()) stack_.pop_back();
      end(local, e);
      return;
    }
    if (e.kind == Kind::text || e.kind == Kind::cdata || e.kind == Kind::reference) {
      std::string resolved;
      // A CDATA section is character data written another way.
      if (e.kind == Kind::text || e.kind == Kind::cdata) {
        resolved = e.body;
      } else if (auto r = resolve_entity(e.name); r && *r != std::string(1, '\0')) {
        // NUL is no XML character, so "&#0;" adds nothing.
        resolved = *r;
      }
      // Without an open run the text is offered to frames_, which gets the stack to judge where it
      // belongs.
      if (!run_) {
        frames_.text(resolved, stack_);
        return;
      }
      // Only characters directly inside a "t" element are run text, so whitespace between tags is
      // ignored. An equation's characters stay in its markup, which is cut out whole at its end.
      if (stack_.empty() || stack_.back() != "t" || has("oMath")) return;
      run_->text += resolved;
    }
  }

  // Elements written empty that stand for a start and an end: shapes and
  // groups (else they stay open over every later shape), paragraphs, runs
  // and line breaks.
  void empty_end(std::string_view local, const Event& e) {
    if (shape_kind(local) || local == "grpSp" || local == "p" || local == "r" || local == "fld" || local == "br") {
      end(local, e);
    }
  }

  // The order of the tests matters. Shapes and groups come first, then ids, links and colours,
  // which can occur in many places; frames_ gets its turn next, and only what it declines reaches
  // the group or shape handlers.
  void start(std::string_view tag, std::string_view local, const Event& e) {
    if (auto kind = shape_kind(local)) {
      // There is one slot, so a shape starting inside an open one replaces it. The open paragraph,
      // run, geometry and gradient are dropped too, since they belonged to the old shape.
      shape_ = Shape{};
      shape_->kind = *kind;
      // The front of the list is the outermost group, so shapes in nested groups share one group
      // id. It is copied here, so the group's id has to be read before its children.
      if (!groups_.empty()) shape_->group = groups_.front().id;
      shape_->from_fallback = has("Fallback");
      frame_closed_ = false;
      para_.reset();
      run_.reset();
      custgeom_start_.reset();
      gradfill_start_.reset();
      return;
    }
    if (local == "grpSp") {
      groups_.emplace_back();
      return;
    }
    if (local == "cNvPr") {
      if (shape_) {
        // The first id wins. With no shape open, the id belongs to the innermost group instead.
        if (!shape_->id) shape_->id = xml_attr(tag, "id");
      } else if (!groups_.empty() && !groups_.back().id) {
        groups_.back().id = xml_attr(tag, "id");
      }
      return;
    }
    if (local == "hlinkClick") {
      // The same element serves shapes and text: under "cNvPr" the click belongs to the shape, or
      // to a group if none is open; under "rPr" it belongs to the run.
      if (has("cNvPr")) {
        if (shape_) shape_->click = read_click(tag);
        else out_.notes.emplace_back("a click action on a group of shapes");
      } else if (run_ && has("rPr")) {
        run_->link = read_click(tag);
      }
      return;
    }
    if (local == "hlinkClr" && run_ && has("hlinkClick")) {
      // The value "tx" says the link keeps the colour of its text; finish_run() then counts the
      // run as having a colour of its own.
      run_->link_text_colour = xml_attr(tag, "val") == std::optional<std::string>("tx");
      return;
    }
    if (is_colour_element(local)) {
      std::optional<std::string> value;
      if (local == "schemeClr") {
        // Only theme colours count here, never other keys of the table.
        auto v = xml_attr(tag, "val");
        auto found = v ? table_.find(*v) : table_.end();
        if (found != table_.end() && found->second.starts_with("#")) value = normalise_hex_colour(found->second);
      } else {
        value = read_colour(local, tag, table_, std::nullopt);
      }
      // An empty tag has no children to modify it, and empty_end() does not pass colours on, so
      // the value must be delivered at once.
      if (e.kind == Kind::empty_tag) {
        deliver(value ? std::optional<std::string>(apply_colour_mods(*value, {})) : std::nullopt);
      } else {
        // From here until the matching end tag, modifiers are gathered in document order and
        // applied together in end(). A colour that could not be resolved still opens, so that its
        // modifiers are consumed and its end delivers "no value".
        colour_open_ = true;
        colour_ = value;
        mods_.clear();
      }
      return;
    }
    if (colour_open_) {
      if (auto m = read_modifier(local, tag)) {
        mods_.push_back(*m);
        return;
      }
    }
    // A true result means that frames_ has dealt with the element and nothing else may act on it.
    // The shape pointer is null between shapes.
    if (frames_.start(shape_ ? &*shape_ : nullptr, tag, local, e.kind == Kind::empty_tag, stack_, out_.notes, backgrounds_)) {
      return;
    }
    if (!shape_) {
      start_outside_shape(tag, local);
      return;
    }
    start_in_shape(tag, local, e);
  }

  void start_outside_shape(std::string_view tag, std::string_view local) {
    // Between shapes, only the properties of the innermost open group are of interest.
    if (groups_.empty() || !has("grpSpPr")) return;
    Group& g = groups_.back();
    if (local == "off" && xml_attr(tag, "x")) {
      std::tie(g.off_x, g.off_y) = attr_number_pair(tag, "x", "y");
    } else if (local == "ext" && xml_attr(tag, "cx")) {
      // Requiring "cx" matters because extension list entries are also called "ext" but carry no
      // size.
      std::tie(g.ext_cx, g.ext_cy) = attr_number_pair(tag, "cx", "cy");
    } else if (local == "chOff") {
      std::tie(g.ch_off_x, g.ch_off_y) = attr_number_pair(tag, "x", "y");
    } else if (local == "chExt") {
      std::tie(g.ch_ext_cx, g.ch_ext_cy) = attr_number_pair(tag, "cx", "cy");
    } else if (local == "noFill") {
      // Recorded as a statement of its own, so that a shape inheriting the group's fill stops here
      // instead of looking further out.
      g.fill.reset();
      g.specified = true;
      g.no_fill = true;
    }
  }

  void start_in_shape(std::string_view tag, std::string_view local, const Event& e) {
    Shape& s = *shape_;
    const bool in_sppr = has("spPr");
    if (local == "ph") {
      // A missing type is stored as "body". The field must not stay empty, because an empty
      // placeholder_type means "not a placeholder" when fonts and colours are chosen.
      s.placeholder_type = xml_attr(tag, "type").value_or("body");
      s.placeholder_idx = xml_attr(tag, "idx");
    } else if (local == "xfrm" && !frame_closed_) {
      s.flip_h = xml_attr(tag, "flipH") == std::optional<std::string>("1");
      s.flip_v = xml_attr(tag, "flipV") == std::optional<std::string>("1");
      // Angles are stored in 60000ths of a degree: 5400000 becomes 90.
      s.rotation = number_of(xml_attr(tag, "rot")).value_or(0) / 60000;
    } else if (local == "off" && !frame_closed_ && xml_attr(tag, "x")) {
      std::tie(s.x, s.y) = attr_number_pair(tag, "x", "y");
    } else if (local == "ext" && !frame_closed_ && xml_attr(tag, "cx")) {
      std::tie(s.cx, s.cy) = attr_number_pair(tag, "cx", "cy");
      // The first size completes the frame. Later "xfrm", "off" and "ext" elements inside the same
      // shape, such as those of nested content, can no longer move or turn it.
      frame_closed_ = true;
    } else if (local == "prstGeom") {
      s.geometry = xml_attr(tag, "prst");
    } else if (local == "custGeom" && in_sppr && s.kind == ShapeKind::shape && e.kind == Kind::start_tag) {
      // Only the position is noted; the path is read from the whole element at its end tag. That
      // reading uses the shape's size, so the frame has to come before the geometry.
      if (!custgeom_start_) custgeom_start_ = e.start;
    } else if (local == "noFill" && in_sppr) {
      // Inside "ln" the element removes the outline, elsewhere in the shape properties the fill.
      if (has("ln")) s.no_line = true;
      else s.no_fill = true;
    } else if (local == "grpFill" && in_sppr && !has("ln")) {
      // Only a mark for now: the groups are searched in finish_shape(), once it is known whether
      // the shape has a fill of its own.
      s.group_fill = true;
    } else if (local == "gradFill" && parent() == "spPr" && e.kind == Kind::start_tag) {
      // The direct parent is tested, not just an ancestor, so a gradient on the outline is not
      // taken for the fill.
      gradfill_start_ = e.start;
    } else if (local == "ln" && in_sppr) {
      auto w = number_of(xml_attr(tag, "w"));
      // A line without a width gets 9525 units, which is 0.75 point at 12700 units to the point.
      s.line_width = w ? *w : 9525;
    } else if (local == "prstDash" && in_sppr && has("ln")) {
      static constexpr std::string_view kDashes[] = {"dash",     "dot",    "lgDash",     "dashDot",       "lgDashDot",
                                                     "lgDashDotDot", "sysDash", "sysDot", "sysDashDot", "sysDashDotDot"};
      // Cleared first, so a value outside the list, such as "solid", leaves the line undashed.
      s.dash.reset();
      if (auto v = xml_attr(tag, "val")) {
        for (std::string_view d : kDashes) {
          if (d == *v) s.dash = *v;
        }
      }
    } else if ((local == "headEnd" || local == "tailEnd") && in_sppr && has("ln")) {
      // Stays empty for the type "none", so an explicit "none" also clears an end set earlier.
      std::optional<LineEnd> end;
      std::string kind = xml_attr(tag, "type").value_or(default_line_end());
      if (kind != "none") {
        end = LineEnd{kind, xml_attr(tag, "w").value_or(default_end_size()), xml_attr(tag, "len").value_or(default_end_size())};
      }
      (local == "headEnd" ? s.head_end : s.tail_end) = end;
    } else if (local == "outerShdw" && in_sppr && has("effectLst")) {
      // The colour is a child element and comes later; deliver() fills it in, and only if this
      // shadow exists.
      s.shadow = Shadow{attr_number(tag, "dist"), attr_number(tag, "dir") / 60000, attr_number(tag, "blurRad"), std::nullopt};
    } else if (local == "fillRef") {
      auto idx = xml_attr(tag, "idx");
      // Index 0 refers to no fill. The colour inside the element arrives afterwards, so the answer
      // is kept for deliver().
      fillref_on_ = idx && *idx != "0";
    } else if (local == "oleObj") {
      auto prog = xml_attr(tag, "progId");
      std::string p = prog ? std::string(detail::trim_unicode_space(*prog)) : std::string();
      for (char& c : p) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      out_.notes.emplace_back(p == "package" ? "an embedded package object (not kept, for safety)"
                                             : "an embedded object (not shown here; kept in the PowerPoint original)");
    } else if (local == "bodyPr" && !has("tc")) {
      for (int i = 0; i < 4; ++i) {
        static constexpr std::string_view kInsets[] = {"lIns", "tIns", "rIns", "bIns"};
        s.insets[i] = number_of(xml_attr(tag, kInsets[i]));
      }
      s.anchor = xml_attr(tag, "anchor");
      s.no_wrap = xml_attr(tag, "wrap") == std::optional<std::string>("none");
      s.columns.reset();
      if (auto n = xml_attr(tag, "numCol")) {
        uint32_t count = 0;
        bool digits = !n->empty();
        for (char c : *n) {
          // The test on count stops it from growing past four digits, so long input cannot
          // overflow. Counts from 2 to 16 are kept: "3" gives three columns, while "1", "17" and
          // "2x" give none.
          if (c < '0' || c > '9' || count > 100) digits = false;
          else count = count * 10 + static_cast<uint32_t>(c - '0');
        }
        if (digits && count >= 2 && count <= 16) s.columns = Columns{count, attr_number(tag, "spcCol")};
      }
      s.vert = keep_vertical(xml_attr(tag, "vert"));
    } else if (local == "normAutofit" && has("bodyPr") && !has("tc")) {
      Autofit a;
      // The limits keep text from vanishing: the scale stays between 5 and 100 percent, and line
      // spacing loses at most 90 percent. The values are applied after the walk, by
      // apply_autofit().
      if (auto f = attr_percent(tag, "fontScale")) a.font_scale = std::clamp(*f, 0.05, 1.0);
      if (auto r = attr_percent(tag, "lnSpcReduction")) a.line_reduction = std::clamp(*r, 0.0, 0.9);
      s.autofit = a;
    } else if (local == "defRPr" && has("lstStyle")) {
      auto level = list_level_on_stack(stack_);
      auto sz = number_of(xml_attr(tag, "sz"));
      // Levels count from 1 but are stored from index 0, and sizes are in hundredths of a point:
      // level 1 with 1800 puts 18 in the first slot.
      if (level && *level >= 1 && *level <= 9 && sz) s.level_sizes[*level - 1] = *sz / 100;
    } else if (local == "p") {
      para_ = Paragraph{};
      run_.reset();
    } else if (para_) {
      start_in_paragraph(tag, local, e);
    }
  }

  void start_in_paragraph(std::string_view tag, std::string_view local, const Event& e) {
    Paragraph& p = *para_;
    if (local == "pPr") {
      p.level = read_level(xml_attr(tag, "lvl"));
      p.align = xml_attr(tag, "algn");
      p.margin_left = number_of(xml_attr(tag, "marL"));
      p.indent = number_of(xml_attr(tag, "indent"));
    } else if ((local == "spcPct" || local == "spcPts") && has("pPr")) {
      auto v = number_of(xml_attr(tag, "val"));
      // Without a readable number the existing spacing is left as it was.
      if (!v) return;
      const bool pct = local == "spcPct";
      // The enclosing element tells which spacing is meant. Percentages become fractions, 90000
      // giving 0.9, and points come in hundredths, 1200 giving 12; the first member of Spacing is
      // true for points.
      if (has("lnSpc")) {
        if (pct) p.line_spacing_pct = *v / 100000;
        else p.line_spacing_pts = *v / 100;
      } else if (has("spcBef")) {
        p.space_before = Spacing{!pct, pct ? *v / 100000 : *v / 100};
      } else if (has("spcAft")) {
        p.space_after = Spacing{!pct, pct ? *v / 100000 : *v / 100};
      }
    } else if (local == "buNone" || local == "buChar" || local == "buAutoNum" || local == "buFont" || local == "buSzPct" ||
               local == "buSzPts") {
      read_bullet(p, tag, local);
    } else if (local == "endParaRPr") {
      auto sz = number_of(xml_attr(tag, "sz"));
      p.end_size = sz ? std::optional<double>(*sz / 100) : std::nullopt;
    } else if ((local == "r" || local == "fld") && !has("oMath")) {
      run_ = TextRun{};
      if (local == "fld") run_->field = xml_attr(tag, "type");
    } else if (local == "rPr" && run_) {
      TextRun& r = *run_;
      auto sz = number_of(xml_attr(tag, "sz"));
      r.size = sz ? std::optional<double>(*sz / 100) : std::nullopt;
      auto b = xml_attr(tag, "b");
      // Two flags keep "switched off" apart from "not stated": a missing attribute leaves both
      // false.
      r.bold = b == std::optional<std::string>("1");
      r.not_bold = b == std::optional<std::string>("0");
      r.italic = xml_attr(tag, "i") == std::optional<std::string>("1");
      auto u = xml_attr(tag, "u");
      r.underline = u && *u != "none";
      auto strike = xml_attr(tag, "strike");
      r.strike = strike && (*strike == "sngStrike" || *strike == "dblStrike");
      auto cap = xml_attr(tag, "cap");
      r.caps = cap && (*cap == "small" || *cap == "all") ? cap : std::nullopt;
      auto spc = number_of(xml_attr(tag, "spc"));
      // Zero spacing is stored as none, the same as a missing attribute.
      r.spacing = spc && *spc != 0 ? std::optional<double>(*spc / 100) : std::nullopt;
      r.baseline = read_i32(xml_attr(tag, "baseline"));
    } else if (local == "latin" && run_ && has("rPr")) {
      auto face = xml_attr(tag, "typeface");
      run_->font = face ? resolve_typeface(*face, table_) : std::nullopt;
    } else if (local == "oMath" && e.kind == Kind::start_tag) {
      omath_start_ = e.start;
    }
  }

  void end(std::string_view local, const Event& e) {
    // Handled before anything else, so that a colour's end tag reaches neither frames_ nor the
    // shape.
    if (is_colour_element(local) && colour_open_) {
      colour_open_ = false;
      deliver(colour_ ? std::optional<std::string>(apply_colour_mods(*colour_, mods_)) : std::nullopt);
      return;
    }
    if (local == "grpSp") {
      if (!groups_.empty()) groups_.pop_back();
      return;
    }
    // Called before the shape can be finished, so frames_ still has the open shape to write to. It
    // is also called with null when none is open.
    frames_.end(shape_ ? &*shape_ : nullptr, local);
    if (!shape_) return;
    if (shape_kind(local)) {
      finish_shape();
      return;
    }
    Shape& s = *shape_;
    if (local == "gradFill" && gradfill_start_ && parent() == "spPr") {
      // The slice runs from the first byte of the start tag to the end of the end tag, so the
      // gradient reader sees a whole element.
      Paint p = read_gradient(text_.substr(*gradfill_start_, e.end - *gradfill_start_), table_, std::nullopt);
      gradfill_start_.reset();
      if (p.solid) {
        s.fill = p.solid;
      } else if (p.gradient) {
        // The first stop's colour is also stored as a flat fill, so code that looks only at fill
        // still finds the shape filled.
        s.fill = p.gradient->stops.empty() ? std::nullopt : std::optional<std::string>(p.gradient->stops.front().colour);
        s.gradient = std::move(p.gradient);
      }
    } else if (local == "custGeom" && custgeom_start_) {
      auto read = cust_geom_path(text_.substr(*custgeom_start_, e.end - *custgeom_start_), s.cx, s.cy);
      custgeom_start_.reset();
      if (auto* note = std::get_if<std::string_view>(&read)) {
        out_.notes.emplace_back(*note);
      } else {
        CustomPath& path = std::get<CustomPath>(read);
        // The budget is shared by the whole slide. A path that would exceed it is replaced by a
        // note and uses none of it, so a smaller path later may still fit.
        if (path_budget_ + path.commands.size() > kMostSlidePathCommands) {
          out_.notes.emplace_back(kCannotDrawNote);
        } else {
          path_budget_ += path.commands.size();
          s.geometry = "custom";
          s.custom_path = std::move(path);
        }
      }
    } else if (local == "p" && para_) {
      // frames_ is asked first, since the paragraph may belong to a table cell; only one it does
      // not take joins the shape's own text.
      if (!frames_.cell_paragraph(s, *para_, stack_)) s.paragraphs.push_back(std::move(*para_));
      para_.reset();
      run_.reset();
    } else if ((local == "r" || local == "fld") && run_) {
      finish_run();
    } else if (local == "br" && para_) {
      // A break becomes a run holding a newline. It is added directly, without the font and colour
      // defaults that finish_run() gives.
      TextRun br;
      br.text = "\n";
      para_->runs.push_back(std::move(br));
    } else if (local == "oMath" && para_ && omath_start_) {
      std::string math(text_.substr(*omath_start_, e.end - *omath_start_));
      omath_start_.reset();
      std::string decls;
      // Declarations are added only if the slice has none, as repeating one on the same element
      // would make the XML invalid.
      if (math.find("xmlns:m=") == std::string::npos) decls += " xmlns:m=\"" + std::string(kMathNs) + "\"";
      if (math.find("xmlns:a=") == std::string::npos) decls += " xmlns:a=\"" + std::string(kDrawingNs) + "\"";
      if (!decls.empty()) {
        size_t at = math.find("<m:oMath");
        // Eight is the length of the text searched for, so the declarations land right after the
        // element's name, before any attributes.
        if (at != std::string::npos) math.insert(at + 8, decls);
      }
      TextRun eq;
      // The placeholder text also keeps a shape that holds only an equation from counting as blank
      // and being dropped.
      eq.text = "[equation]";
      eq.math = std::move(math);
      para_->runs.push_back(std::move(eq));
    } else if (local == "oMath") {
      omath_start_.reset();
    }
  }

  // Needs an open shape, which end() has checked. The run slot is emptied first, so the run is
  // closed even when there is no paragraph to receive it.
  void finish_run() {
    TextRun r = std::move(*run_);
    run_.reset();
    if (!para_) return;
    const Shape& s = *shape_;
    if (!r.font) {
      const char* key = !s.placeholder_type ? "font:other"
                        : (*s.placeholder_type == "title" || *s.placeholder_type == "ctrTitle") ? "font:title"
                                                                                                 : "font:body";
      r.font = colour_table_get(table_, key);
    }
    // Must come before the next line, which fills in an inherited colour; afterwards the two could
    // not be told apart. Table cells get no placeholder colour.
    r.own_colour = r.colour.has_value() || r.link_text_colour;
    if (!r.colour && !has("tc")) r.colour = placeholder_text_colour(table_, s);
    para_->runs.push_back(std::move(r));
  }

  // Places a finished colour by the elements still open, testing the more specific places first.
  // An empty value means the colour could not be resolved, and in most places it is stored as
  // "none".
  void deliver(std::optional<std::string> value) {
    if (has("blip") && shape_) {
      frames_.picture_colour(*shape_, value, stack_);
      return;
    }
    if (has("buClr")) {
      if (para_) para_->bullet_colour = value;
      return;
    }
    // While a run is open its colours stop here, so one outside "solidFill", such as a highlight,
    // cannot become the shape's fill.
    if (run_) {
      if (has("solidFill")) run_->colour = value;
      return;
    }
    if (shape_) {
      Shape& s = *shape_;
      if (has("style")) {
        if (has("lnRef")) {
          // For each style reference the first colour that resolves is kept. These are fallbacks,
          // used only where the shape or its text states nothing itself.
          if (!s.style_line) s.style_line = value;
          return;
        }
        if (has("fontRef")) {
          if (!s.style_font) s.style_font = value;
          return;
        }
        if (has("fillRef")) {
          if (fillref_on_ && !s.style_fill) s.style_fill = value;
          return;
        }
      }
      if (has("tcPr") && has("solidFill")) {
        frames_.cell_colour(value);
        return;
      }
      if (has("spPr") && has("outerShdw")) {
        if (s.shadow) s.shadow->colour = value;
        return;
      }
      // Must precede the plain fill test: an outline's colour also sits under "spPr" and
      // "solidFill", and would otherwise overwrite the fill.
      if (has("spPr") && has("solidFill") && has("ln")) {
        s.line_colour = value;
        return;
      }
      if (has("spPr") && has("solidFill")) s.fill = value;
      return;
    }
    if (has("bg") && has("solidFill")) {
      // An unresolved colour makes no background, leaving room for a later one.
      if (!value) return;
      Shape bg;
      bg.id = "bg";
      bg.background = true;
      bg.fill = value;
      backgrounds_.push_back(std::move(bg));
      return;
    }
    if (has("grpSpPr") && has("solidFill") && !groups_.empty()) {
      groups_.back().fill = value;
      groups_.back().specified = true;
    }
  }

  // Settles what had to wait for the whole shape: its kind, inherited fill, style colours, whether
  // it is worth keeping, and its place on the slide. The groups around it are still open at this
  // point.
  void finish_shape() {
    Shape s = std::move(*shape_);
    shape_.reset();
    para_.reset();
    run_.reset();
    // A plain line without text is treated as a connector. It has no inside to fill, and as a
    // connector it is kept by its size alone, even without a line colour.
    if (s.kind == ShapeKind::shape && s.geometry && (*s.geometry == "line" || *s.geometry == "straightConnector1") &&
        all_paragraphs_blank(s.paragraphs)) {
      s.kind = ShapeKind::connector;
      s.fill.reset();
    }
    if (s.group_fill && !s.fill && !s.no_fill) {
      bool found = false;
      // Searches from the innermost group outwards and stops at the first that states anything,
      // even "no fill". If none does, the shape is marked unfilled, which also blocks the style
      // fill below.
      for (auto g = groups_.rbegin(); g != groups_.rend(); ++g) {
        if (!g->specified) continue;
        found = true;
        if (g->fill && !g->no_fill) s.fill = g->fill;
        else s.no_fill = true;
        break;
      }
      if (!found) s.no_fill = true;
    }
    // Style colours come last, so an explicit colour or an explicit "none" wins over them.
    if (!s.line_colour && !s.no_line && (s.kind == ShapeKind::connector || s.geometry)) s.line_colour = s.style_line;
    if (!s.fill && !s.no_fill && s.kind == ShapeKind::shape && s.geometry) s.fill = s.style_fill;
    // A shape with nothing to show is dropped: no text, image, table text, chart, fill or line
    // colour. A connector also stays if it has any extent.
    const bool keep = !all_paragraphs_blank(s.paragraphs) || s.image || !s.table_texts.empty() || s.chart || s.fill ||
                      s.line_colour || (s.kind == ShapeKind::connector && (s.cx > 0 || s.cy > 0));
    if (!keep) return;
    // More than anyone can show on one slide: what comes after the first
    // ones is counted and told, not drawn.
    if (out_.shapes.size() >= kMostSlideShapes) {
      ++passed_over_;
      return;
    }
    // Maps the frame outwards, innermost group first, because each group's box is given in its
    // parent's coordinates. With child offset 100, child width 200, group offset 1000 and group
    // width 400, the scale is 2: x 150 becomes 1100 and width 50 becomes 100. A child extent of
    // zero scales by 1, avoiding a division by zero.
    for (auto g = groups_.rbegin(); g != groups_.rend(); ++g) {
      const double sx = g->ch_ext_cx > 0 ? g->ext_cx / g->ch_ext_cx : 1;
      const double sy = g->ch_ext_cy > 0 ? g->ext_cy / g->ch_ext_cy : 1;
      s.x = (s.x - g->ch_off_x) * sx + g->off_x;
      s.y = (s.y - g->ch_off_y) * sy + g->off_y;
      s.cx *= sx;
      s.cy *= sy;
    }
    out_.shapes.push_back(std::move(s));
  }

  static void apply_autofit(Shape& s) {
    if (!s.autofit) return;
    const double fs = s.autofit->font_scale, lr = s.autofit->line_reduction;
    for (Paragraph& p : s.paragraphs) {
      for (TextRun& r : p.runs) {
        // A known size is scaled directly; a run without one records the factor for whoever
        // supplies the size later. Equations without a size are left alone.
        if (r.size) *r.size *= fs;
        else if (fs < 1 && !r.math) r.size_scale = fs;
        if (r.spacing) *r.spacing *= fs;
      }
      if (p.end_size) *p.end_size *= fs;
      // The reduction is subtracted, not multiplied: 1 less 0.2 gives 0.8, and never below 0.5.
      // Spacing in points is fixed and stays.
      if (lr > 0 && !p.line_spacing_pts) p.line_spacing_pct = std::max(p.line_spacing_pct.value_or(1) - lr, 0.5);
    }
    if (s.table_text_size) *s.table_text_size *= fs;
  }

  std::string_view text_;
  const ColourTable& table_;
  ShapeTree out_;
  size_t passed_over_ = 0;
  std::vector<std::string_view> stack_;
  std::vector<Group> groups_;
  std::vector<Shape> backgrounds_;
  std::optional<Shape> shape_;
  std::optional<Paragraph> para_;
  std::optional<TextRun> run_;
  FrameReading frames_;
  bool frame_closed_ = false;
  bool colour_open_ = false;
  // Empty while colour_open_ is set means the open colour could not be resolved.
  std::optional<std::string> colour_;
  std::vector<ColourModifier> mods_;
  bool fillref_on_ = false;
  size_t path_budget_ = 0;  // custom path commands kept on this slide
  // Byte offsets into text_ of elements whose whole source is needed; set at the start tag, used
  // and cleared at the end tag.
  std::optional<size_t> custgeom_start_, gradfill_start_, omath_start_;
};

}  // namespace

std::string too_many_shapes_note(size_t passed_over) {
  return std::to_string(passed_over) + (passed_over == 1 ? " shape" : " shapes") + " after the first " +
         std::to_string(kMostSlideShapes) + " on one slide (more than a slide can show)";
}

ShapeTree read_shape_tree(std::string_view slide, const ColourTable& table) { return Walk(slide, table).run(); }

// Tries the exact placeholder type, then its title partner, then the general title or body colour,
// and last the shape's own style font colour. For "ctrTitle" the keys are "colour:ph:ctrTitle",
// "colour:ph:title" and "colour:title".
std::optional<std::string> placeholder_text_colour(const ColourTable& table, const Shape& shape) {
  if (!shape.placeholder_type) return shape.style_font;
  const std::string& t = *shape.placeholder_type;
  // Date, footer and slide number skip the table, so they never pick up the body colour.
  if (t == "dt" || t == "ftr" || t == "sldNum" || table.empty()) return shape.style_font;
  const std::string partner = t == "ctrTitle" ? "title" : (t == "title" ? "ctrTitle" : t);
  auto found = table.find("colour:ph:" + t);
  if (found == table.end()) found = table.find("colour:ph:" + partner);
  if (found != table.end()) return found->second;
  const bool title = t == "title" || t == "ctrTitle";
  found = table.find(title ? "colour:title" : "colour:body");
  if (found != table.end()) return found->second;
  return shape.style_font;
}

std::string runs_text(const std::vector<TextRun>& runs) {
  std::string out;
  for (const TextRun& r : runs) out += r.text;
  return out;
}

std::optional<std::string> first_run_font(const std::vector<TextRun>& runs) {
  for (const TextRun& r : runs) {
    if (r.font) return r.font;
  }
  return std::nullopt;
}

// True for an empty list, so a shape without paragraphs counts as having no text. Runs are joined
// before the test, paragraph by paragraph.
bool all_paragraphs_blank(const std::vector<Paragraph>& paragraphs) {
  for (const Paragraph& p : paragraphs) {
    if (!is_blank(runs_text(p.runs))) return false;
  }
  return true;
}

// Skips blank paragraphs and trims the one it returns; the copy is needed because the view points
// into a local string.
std::optional<std::string> first_paragraph_text(const std::vector<Paragraph>& paragraphs) {
  for (const Paragraph& p : paragraphs) {
    const std::string joined = runs_text(p.runs);
    std::string_view trimmed = detail::trim_unicode_space(joined);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return std::nullopt;
}

// Returns 0 when no run states a size. Sizes recorded only as a scale factor are not considered.
double largest_run_size(const std::vector<Paragraph>& paragraphs) {
  double largest = 0;
  for (const Paragraph& p : paragraphs) {
    for (const TextRun& r : p.runs) {
      if (r.size && *r.size > largest) largest = *r.size;
    }
  }
  return largest;
}

}  // namespace ovra::pptx
