// Build-time generator for the files compiled into the window layer.
//
//   embed_files pages <ui dir> <out.cpp> <out.bin> <depfile>
//     Every file under the page folder, each compressed as one Brotli
//     stream, laid end to end in out.bin; out.cpp holds the sorted table and
//     pulls out.bin in with .incbin. The depfile names every file and folder
//     read, so an edit, an added file or a removed one rebuilds the table.
//
//   embed_files scripts <out.cpp> <name>=<file>...
//     The page-API scripts as string constants, in the order given.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <brotli/encode.h>

namespace fs = std::filesystem;

namespace {

int die(const std::string& message) {
  std::cerr << "embed_files: " << message << "\n";
  return 1;
}

bool read_file(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return static_cast<bool>(in) || in.eof();
}

bool write_if_changed(const fs::path& p, const std::string& bytes) {
  std::string old;
  if (fs::exists(p) && read_file(p, old) && old == bytes) return true;
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

std::string depfile_escape(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out.push_back('\\');
    if (c == '$') out.push_back('$');
    out.push_back(c);
  }
  return out;
}

std::string c_string(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

uint64_t fnv1a(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

struct Entry {
  std::string path;  // "/index.html"
  fs::path file;
  std::string plain;
  std::string packed;
};

bool compress(Entry& e) {
  size_t size = BrotliEncoderMaxCompressedSize(e.plain.size());
  if (size == 0) size = e.plain.size() + 1024;
  e.packed.resize(size);
  bool ok = BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, e.plain.size(),
                                  reinterpret_cast<const uint8_t*>(e.plain.data()), &size,
                                  reinterpret_cast<uint8_t*>(e.packed.data())) == BROTLI_TRUE;
  e.packed.resize(size);
  return ok;
}

int pages(const fs::path& ui, const fs::path& out_cpp, const fs::path& out_bin, const fs::path& depfile) {
  if (!fs::is_directory(ui)) return die("the page folder " + ui.string() + " does not exist");
  if (!fs::is_directory(ui / "vendor"))
    return die("ui/vendor is missing and could not be filled: install the page libraries with `npm ci` in " +
               ui.parent_path().string() + " and build again");
  std::vector<Entry> entries;
  std::vector<std::string> folders = {ui.string()};
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(ui, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) return die("cannot list " + ui.string() + ": " + ec.message());
    if (it->is_directory()) {
      folders.push_back(it->path().string());
      continue;
    }
    if (!it->is_regular_file()) continue;
    Entry e;
    e.file = it->path();
    e.path = "/" + fs::relative(it->path(), ui).generic_string();
    entries.push_back(std::move(e));
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
  for (auto& e : entries)
    if (!read_file(e.file, e.plain)) return die("cannot read " + e.file.string());

  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  unsigned n = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < n; ++i)
    workers.emplace_back([&] {
      for (size_t k = next++; k < entries.size(); k = next++)
        if (!compress(entries[k])) failed = true;
    });
  for (auto& w : workers) w.join();
  if (failed) return die("Brotli compression failed");

  std::string blob;
  std::ostringstream table;
  size_t plain_total = 0;
  for (const auto& e : entries) {
    table << "    {" << c_string(e.path) << ", ovra_page_blob + " << blob.size() << ", " << e.packed.size() << ", "
          << e.plain.size() << "},\n";
    blob += e.packed;
    plain_total += e.plain.size();
  }
  if (!write_if_changed(out_bin, blob)) return die("cannot write " + out_bin.string());
  std::string bin_path = fs::absolute(out_bin).string();
  if (bin_path.find_first_of("\"\\\n") != std::string::npos)
    return die("the build folder's path cannot be named in an .incbin line: " + bin_path);

  std::ostringstream cpp;
  cpp << "// Generated by embed_files from the page folder; do not edit.\n"
      << "// " << entries.size() << " files, " << plain_total << " bytes plain, " << blob.size()
      << " bytes of Brotli, digest " << std::hex << fnv1a(blob) << std::dec << "\n"
      << "#include <cstdint>\n#include \"ovra/window/page_files.h\"\n\n"
      << "__asm__(\".section .rodata\\n\"\n"
      << "        \".balign 16\\n\"\n"
      << "        \".hidden ovra_page_blob\\n\"\n"
      << "        \".type ovra_page_blob, @object\\n\"\n"
      << "        \"ovra_page_blob:\\n\"\n"
      << "        \".incbin \\\"" << bin_path << "\\\"\\n\"\n"
      << "        \".byte 0\\n\"\n"
      << "        \".previous\\n\");\n"
      << "extern \"C\" __attribute__((visibility(\"hidden\"))) const uint8_t ovra_page_blob[];\n\n"
      << "namespace ovra::window {\nnamespace {\nconst PageFile kPageFiles[] = {\n"
      << table.str() << "};\n}  // namespace\n\n"
      << "PageTable page_files() { return kPageFiles; }\n\n}  // namespace ovra::window\n";
  if (entries.empty()) return die("the page folder is empty");
  if (!write_if_changed(out_cpp, cpp.str())) return die("cannot write " + out_cpp.string());

  std::ostringstream dep;
  dep << depfile_escape(fs::absolute(out_cpp).string()) << ":";
  for (const auto& f : folders) dep << " \\\n  " << depfile_escape(f);
  for (const auto& e : entries) dep << " \\\n  " << depfile_escape(e.file.string());
  dep << "\n";
  std::ofstream d(depfile, std::ios::trunc);
  d << dep.str();
  if (!d) return die("cannot write " + depfile.string());
  return 0;
}

int scripts(const fs::path& out_cpp, int argc, char** argv) {
  std::ostringstream cpp;
  cpp << "// Generated by embed_files from host/window/page-api; do not edit.\n"
      << "#include \"ovra/window/page_api.h\"\n\nnamespace ovra::window {\n\n"
      << "const std::vector<PageApiSource>& page_api_sources() {\n"
      << "  static const std::vector<PageApiSource> sources = {\n";
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    size_t eq = arg.find('=');
    if (eq == std::string::npos) return die("expected name=file, got " + arg);
    std::string text;
    if (!read_file(arg.substr(eq + 1), text)) return die("cannot read " + arg.substr(eq + 1));
    cpp << "      {" << c_string(arg.substr(0, eq)) << ", std::string_view(" << c_string(text) << ", "
        << text.size() << ")},\n";
  }
  cpp << "  };\n  return sources;\n}\n\n}  // namespace ovra::window\n";
  if (!write_if_changed(out_cpp, cpp.str())) return die("cannot write " + out_cpp.string());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "pages" && argc == 6) return pages(argv[2], argv[3], argv[4], argv[5]);
  if (mode == "scripts" && argc >= 3) return scripts(argv[2], argc - 3, argv + 3);
  return die("usage: embed_files pages <ui dir> <out.cpp> <out.bin> <depfile> | scripts <out.cpp> <name>=<file>...");
}
