// Writes a deck package for the benchmarks: `slides` slides, each showing
// one picture of its own, the pictures together about `megabytes` MB of
// real JPEG and PNG files (noise over a gradient, so they compress as
// photographs do: hardly at all). Slide 1 has a ground of its own colour,
// so that a benchmark can see from outside when it is on the canvas.
//
//   deck_maker <package> <slides> <megabytes> [jpeg|png|mixed]
//
// The package is written by the program's own package writer, as a deck
// the program saved.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ovra/deck_package.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <png.h>

namespace {

struct Picture {
  int width, height;
  std::vector<unsigned char> rgb;
};

Picture paint(int width, int height, uint64_t seed) {
  Picture p{width, height, std::vector<unsigned char>(static_cast<size_t>(width) * height * 3)};
  std::mt19937_64 rng(seed);
  const int r0 = static_cast<int>(rng() % 200), g0 = static_cast<int>(rng() % 200), b0 = static_cast<int>(rng() % 200);
  size_t at = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint64_t n = rng();
      p.rgb[at++] = static_cast<unsigned char>((r0 + x * 55 / width + (n & 63)) & 255);
      p.rgb[at++] = static_cast<unsigned char>((g0 + y * 55 / height + ((n >> 8) & 63)) & 255);
      p.rgb[at++] = static_cast<unsigned char>((b0 + ((n >> 16) & 63)) & 255);
    }
  }
  return p;
}

std::string jpeg_of(const Picture& p) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(p.width);
  c.image_height = static_cast<JDIMENSION>(p.height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 88, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(&p.rgb[static_cast<size_t>(c.next_scanline) * p.width * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::string bytes(reinterpret_cast<char*>(out), size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

void png_append(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), n);
}

std::string png_of(const Picture& p) {
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_set_write_fn(png, &bytes, png_append, nullptr);
  png_set_compression_level(png, 3);
  png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < p.height; ++y) {
    png_write_row(png, const_cast<unsigned char*>(&p.rgb[static_cast<size_t>(y) * p.width * 3]));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

std::string slide_html(int n, const std::string& picture) {
  const char* ground = n == 1 ? "#b8322a" : "#1d5e7a";
  return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Slide " + std::to_string(n) +
         "</title>\n<style>\nhtml, body { margin: 0; height: 100%; background: " + ground +
         "; color: #fff; font-family: sans-serif; }\nh1 { font-size: 7vmin; margin: 4vmin 6vmin 2vmin; }\n"
         "p { font-size: 3.5vmin; margin: 0 6vmin; }\nimg { position: absolute; right: 6vmin; bottom: 6vmin; "
         "width: 40vmin; height: 30vmin; object-fit: cover; }\n</style>\n</head>\n<body>\n<h1>Slide " +
         std::to_string(n) + "</h1>\n<p>Some words on slide " + std::to_string(n) +
         ", as a talk has them.</p>\n<img src=\"images/" + picture + "\" alt=\"Picture " + std::to_string(n) +
         "\">\n</body>\n</html>\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: deck_maker <package> <slides> <megabytes> [jpeg|png|mixed]\n");
    return 2;
  }
  const std::string target = argv[1];
  const int slides = std::atoi(argv[2]);
  const double megabytes = std::atof(argv[3]);
  const std::string kinds = argc > 4 ? argv[4] : "jpeg";
  if (slides < 1 || megabytes < 0) return 2;

  const double budget = megabytes * 1e6;
  double written = 0;
  double jpeg_bpp = 0.45, png_bpp = 2.0;
  std::vector<std::pair<std::string, std::string>> files;
  std::string manifest = R"({"title":"Bench deck","author":{"name":"Bench"},"version":"1.0.0","slides":[)";
  for (int i = 0; i < slides; ++i) {
    const bool png = kinds == "png" || (kinds == "mixed" && i % 2 == 1);
    // Each picture is sized to what is left of the budget over the slides
    // left, so the pictures add up to the budget whatever one came to.
    const double want = (budget - written) / (slides - i);
    // Bytes per pixel as the pictures so far of that kind came to.
    double& bpp = png ? png_bpp : jpeg_bpp;
    const double pixels = want / bpp;
    const int height = std::max(8, static_cast<int>(std::sqrt(pixels * 3 / 4)));
    const int width = std::max(8, height * 4 / 3);
    const Picture p = paint(width, height, static_cast<uint64_t>(i) + 1);
    std::string bytes = png ? png_of(p) : jpeg_of(p);
    written += static_cast<double>(bytes.size());
    bpp = static_cast<double>(bytes.size()) / (static_cast<double>(width) * height);
    const std::string picture = "picture-" + std::to_string(i + 1) + (png ? ".png" : ".jpg");
    const std::string file = "slide-" + std::to_string(i + 1) + ".html";
    files.emplace_back(file, slide_html(i + 1, picture));
    files.emplace_back("images/" + picture, std::move(bytes));
    if (i) manifest += ',';
    manifest += R"({"file":")" + file + R"(","title":"Slide )" + std::to_string(i + 1) + R"(","transition":"fade"})";
  }
  manifest += "]}";
  if (auto s = ovra::write_package(target, manifest, files); !s) {
    std::fprintf(stderr, "deck_maker: %s\n", s.error().c_str());
    return 1;
  }
  std::printf("%s: %d slides, %.1f MB of pictures\n", target.c_str(), slides, written / 1e6);
  return 0;
}
