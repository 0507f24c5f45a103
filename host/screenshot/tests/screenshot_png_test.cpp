/*
 * Checks thumbnail sizes, area shrinking, PNG encoding and the Software stamp. Encoded pictures
 * are read back with read_png and compared as pixels. The stamp tests start from a real encoded
 * picture and splice chunks into it at fixed offsets, then look at the result either as a list of
 * chunks or byte for byte.
 */
#include "ovra/screenshot_png.h"

#include <gtest/gtest.h>

#include "fake_screen_capture.h"
#include "ovra/base64.h"
#include "png_read.h"

namespace {

using namespace ovra;
using namespace ovra::testing;

// The cases cover both limits, the exact fit and the fractions. For 321 by 10 the height is 3200 /
// 321, or 9.97, cut to 9; for 1 by 4000 the width comes to 0 and is raised to 1.
TEST(Thumbnail, SizesAreCutDownNeverEnlargedAndAtLeastOne) {
  struct Case {
    uint32_t w, h, tw, th;
  } cases[] = {
      {1920, 1080, 320, 180}, {1366, 768, 320, 179}, {100, 50, 100, 50},  {4000, 1, 320, 1},
      {1024, 768, 266, 200},  {1, 4000, 1, 200},     {320, 200, 320, 200}, {0, 0, 1, 1},
      {640, 400, 320, 200},   {80, 60, 80, 60},      {321, 10, 320, 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(thumbnail_size(c.w, c.h), (PictureSize{c.tw, c.th})) << c.w << "x" << c.h;
  }
}

TEST(Thumbnail, EachPixelIsTheMeanOfWhatItCovers) {
  // One row of three greys shrunk to two: each target pixel covers one
  // whole source pixel and half of the middle one.
  RgbaImage row;
  row.width = 3;
  row.height = 1;
  for (uint8_t v : {0, 90, 180}) row.pixels.insert(row.pixels.end(), {v, v, v, 255});
  // Each target is 1.5 source pixels wide: (0 + 45) / 1.5 is 30, and (45 + 180) / 1.5 is 150.
  RgbaImage two = shrink_by_area(row, {2, 1});
  EXPECT_EQ(two.pixels, (std::vector<uint8_t>{30, 30, 30, 255, 150, 150, 150, 255}));

  // A black and white check of 4 by 2 becomes one mid grey per 2 by 2 block.
  RgbaImage check;
  check.width = 4;
  check.height = 2;
  for (int i = 0; i < 8; ++i) {
    // Column plus row decides the colour, so the second row starts with white where the first
    // starts with black.
    uint8_t v = ((i % 4) + i / 4) % 2 ? 255 : 0;
    check.pixels.insert(check.pixels.end(), {v, v, v, 255});
  }
  // Each block holds two pixels of 255 and two of 0. The mean is 127.5, which rounds up to 128.
  RgbaImage grey = shrink_by_area(check, {2, 1});
  EXPECT_EQ(grey.pixels, (std::vector<uint8_t>{128, 128, 128, 255, 128, 128, 128, 255}));

  // A flat colour stays exactly that colour at any reduction.
  RgbaImage flat = shrink_by_area(solid_picture(1366, 768, 12, 200, 99), thumbnail_size(1366, 768));
  EXPECT_EQ(flat.width, 320u);
  EXPECT_EQ(flat.height, 179u);
  // The weights are floats and may not sum to exactly 1, so this also shows that the rounding
  // hides the error. ASSERT stops at the first wrong pixel instead of reporting thousands.
  for (size_t i = 0; i < flat.pixels.size(); i += 4) {
    ASSERT_EQ(flat.pixels[i], 12);
    ASSERT_EQ(flat.pixels[i + 1], 200);
    ASSERT_EQ(flat.pixels[i + 2], 99);
    ASSERT_EQ(flat.pixels[i + 3], 255);
  }
}

TEST(Thumbnail, DataUrlHoldsThePngOfTheShrunkPicture) {
  const std::string url = thumbnail_data_url(solid_picture(1920, 1080, 1, 2, 3));
  const std::string prefix = "data:image/png;base64,";
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  ASSERT_EQ(url.rfind(prefix, 0), 0u) << url.substr(0, 40);
  auto png = base64_decode(url.substr(prefix.size()));
  ASSERT_TRUE(png);
  auto back = read_png(*png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 320u);
  EXPECT_EQ(back->height, 180u);
  // Three different channel values, so a swap of red and blue would show.
  EXPECT_EQ((std::vector<uint8_t>(back->pixels.begin(), back->pixels.begin() + 4)),
            (std::vector<uint8_t>{1, 2, 3, 255}));
}

TEST(Png, EncodesEveryPixelAsGivenAndRefusesAnEmptyPicture) {
  RgbaImage p;
  p.width = 3;
  p.height = 2;
  // The alphas differ, and the third pixel is blue with an alpha of 0: its colour must survive,
  // which premultiplying would destroy.
  p.pixels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 2, 3, 4, 250, 251, 252, 253, 9, 8, 7, 6};
  auto png = encode_png(p);
  ASSERT_TRUE(png) << png.error();
  auto back = read_png(*png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 3u);
  EXPECT_EQ(back->height, 2u);
  EXPECT_EQ(back->pixels, p.pixels);

  auto none = encode_png(RgbaImage{});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "the picture has no pixels");
  RgbaImage short_rows = p;
  // One byte short, 23 where 3 by 2 pixels need 24.
  short_rows.pixels.pop_back();
  EXPECT_FALSE(encode_png(short_rows));
}

TEST(Png, TextAndChecksumHelpers) {
  // IEND carries no data, so this is the checksum that ends every ordinary PNG.
  EXPECT_EQ(png_crc32("IEND"), 0xAE426082u);
  // The length of 13 is given because the data holds zero bytes, at which a plain literal would be
  // cut off.
  EXPECT_EQ(png_crc32("IHDR" + std::string("\0\0\0\1\0\0\0\1\x08\x06\0\0\0", 13)), 0x1F15C489u);
  struct Case {
    std::string in, out;
  } cases[] = {{"OvraOffice Deck 0.8.1", "OvraOffice Deck 0.8.1"},
               {"tab\there", "tabhere"},
               {"line\nfeed\r", "linefeed"},
               {"del\x7f", "del"},
               {"caf\xC3\xA9 \xE2\x80\x94 ok", "caf  ok"},
               {std::string("nul\0x", 5), "nulx"},
               {"~ !", "~ !"}};
  for (const Case& c : cases) EXPECT_EQ(printable_ascii(c.in), c.out) << c.in;
}

// A real PNG from the encoder, with extra chunks put in after its header.
std::string png_with(const std::vector<std::string>& extra_after_header) {
  std::string png = *encode_png(solid_picture(2, 2));
  // The signature is 8 bytes and the IHDR chunk 25: 4 of length, 4 of type, 13 of data and 4 of
  // checksum. The remaining chunks therefore start at 33.
  std::string out = png.substr(0, 8) + png.substr(8, 25);
  for (const std::string& c : extra_after_header) out += c;
  out += png.substr(33);
  return out;
}

// The same simple layout is used for zTXt and iTXt, since stamp_png reads no further than the
// keyword.
std::string text_chunk(std::string_view type, std::string_view keyword, std::string_view text) {
  std::string data = std::string(keyword) + '\0' + std::string(text);
  return png_chunk(type, data, png_crc32(std::string(type) + data));
}

TEST(PngStamp, OneSoftwareTextRightAfterTheHeaderWithItsChecksum) {
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    std::vector<std::string> kept_text;  // other text chunks, in order
  } cases[] = {
      {"a fresh picture", {}, {}},
      {"an older Software text", {text_chunk("tEXt", "Software", "Paint 1.0")}, {}},
      {"Software in zTXt and iTXt", {text_chunk("zTXt", "Software", "x"), text_chunk("iTXt", "Software", "y")}, {}},
      {"other texts stay",
       {text_chunk("tEXt", "Author", "Ann"), text_chunk("tEXt", "Software", "old"), text_chunk("tEXt", "Softwares", "z")},
       {"Author", "Softwares"}},
  };
  for (const Case& c : cases) {
    const std::string in = png_with(c.extra);
    const std::string out = stamp_png(in, "OvraOffice Deck 9.9");
    auto chunks = png_chunks(out);
    ASSERT_TRUE(chunks) << c.name;
    ASSERT_GE(chunks->size(), 3u);
    EXPECT_EQ((*chunks)[0].type, "IHDR");
    EXPECT_EQ((*chunks)[1].type, "tEXt") << c.name;
    // 8 bytes of keyword, a zero byte and 19 of text make 28; the explicit length keeps the zero
    // from ending the string.
    EXPECT_EQ((*chunks)[1].data, std::string("Software\0OvraOffice Deck 9.9", 28));
    EXPECT_EQ((*chunks)[1].crc, png_crc32("tEXt" + (*chunks)[1].data));
    std::vector<std::string> software, others;
    // Sorting the text chunks by keyword shows both that one Software text is left and that the
    // others kept their order.
    for (const PngChunk& k : *chunks) {
      if (k.type != "tEXt" && k.type != "zTXt" && k.type != "iTXt") continue;
      std::string keyword = k.data.substr(0, k.data.find('\0'));
      (keyword == "Software" ? software : others).push_back(keyword);
    }
    EXPECT_EQ(software.size(), 1u) << c.name;
    EXPECT_EQ(others, c.kept_text) << c.name;
    EXPECT_TRUE(read_png(out)) << c.name;
  }
}

TEST(PngStamp, WhatDoesNotWalkAsAPngIsKeptByteForByte) {
  const std::string good = png_with({});
  const std::string ihdr = good.substr(8, 25);
  std::string long_last = good;
  // IEND is the last 12 bytes and begins with its length, so this sets the length's highest byte
  // and makes it more than two billion.
  long_last[long_last.size() - 12] = 0x7f;  // IEND's length now runs past the end
  // Each input fails a different check, or passes the signature and then has no header to stamp
  // after. The 12-byte IHDR is cut from the real one, past its 8 bytes of length and type.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a JPEG", "\xFF\xD8\xFF\xE0 not a png"},
      {"the signature alone", good.substr(0, 8)},
      {"cut inside the last chunk", good.substr(0, good.size() - 3)},
      {"the last chunk runs past the end", long_last},
      {"a first chunk that is not IHDR", good.substr(0, 8) + text_chunk("tEXt", "a", "b") + good.substr(8)},
      {"an IHDR of 12 bytes", good.substr(0, 8) + png_chunk("IHDR", ihdr.substr(8, 12), 0) + good.substr(33)},
      {"empty", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(stamp_png(c.bytes, "OvraOffice Deck 1"), c.bytes) << c.name;
}

TEST(PngStamp, ChunksAfterTheEndAndEmptyTextsAreCopied) {
  // The checksum 7 is arbitrary: the walk copies chunks without verifying them, and it does not
  // stop at IEND.
  const std::string tail = png_chunk("zzZZ", "after", 7);
  // With no data there is no keyword to compare, so the chunk must be kept.
  const std::string empty_text = png_chunk("tEXt", "", png_crc32("tEXt"));
  const std::string in = png_with({empty_text}) + tail;
  const std::string out = stamp_png(in, "S");
  EXPECT_TRUE(out.ends_with(tail));
  EXPECT_NE(out.find(empty_text), std::string::npos);
  // The stamp adds 12 bytes of length, type and checksum, and 10 of data: the keyword, a zero byte
  // and "S".
  EXPECT_EQ(out.size(), in.size() + 12 + 10);
}

}  // namespace
