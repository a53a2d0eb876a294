// Makes the figure face, a build tool: a TrueType face of the few
// characters that the Song face draws ambiguously at the window's size,
// each drawn pixel for pixel from a text picture, every ink pixel a square
// of the outline on the 12-pixel grid, so that drawn at 12 pixels without
// hinting or greys each pixel comes out exactly as pictured. Its vertical
// metrics, its average width and its underline are the Song face's own,
// so that a window drawing in both lays out as in the Song face alone.
//
//   make_figure_face FIGURES.txt SONG.ttf OUT.ttf
//
// FIGURES.txt: `glyph U+XXXX WIDTH` opens a character of WIDTH pixels'
// advance; the rows that follow, each WIDTH characters of '#' (ink) and
// '.' (paper), picture it from the top, the last one on the baseline; `end`
// closes it. Lines beginning with '#' outside a glyph are comments.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Also bounds the pictures in ReadGlyphs: at most 12 rows, and an advance of at most 24 pixels.
constexpr int kGrid = 12;  // pixels to the em
constexpr char kFamily[] = "Kelvora Figures";

// Rows run from the top down, each exactly `width` characters long once ReadGlyphs has accepted
// them. After its sort, a glyph's number in the face is its index plus one, since 0 is .notdef.
struct Glyph {
  std::uint32_t code = 0;
  int width = 0;
  std::vector<std::string> rows;
};

using Bytes = std::vector<std::uint8_t>;

// TrueType stores numbers high byte first. The cast wraps negatives into two's complement (-1
// becomes FF FF), so signed coordinates and unsigned codes share this one writer.
void Put16(Bytes& out, int value) {
  const auto v = static_cast<std::uint16_t>(value);
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v & 0xff));
}
void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, static_cast<int>(v >> 16));
  Put16(out, static_cast<int>(v & 0xffff));
}
// Overwrites two bytes that must already be there; nothing is checked or grown here.
void Set16(Bytes& out, std::size_t at, int value) {
  const auto v = static_cast<std::uint16_t>(value);
  out[at] = static_cast<std::uint8_t>(v >> 8);
  out[at + 1] = static_cast<std::uint8_t>(v & 0xff);
}
// Reads past the end give 0, so a truncated file looks like one with empty fields.
std::uint32_t Get32(const Bytes& in, std::size_t at) {
  if (at + 4 > in.size()) return 0;
  return (std::uint32_t{in[at]} << 24) | (std::uint32_t{in[at + 1]} << 16) |
         (std::uint32_t{in[at + 2]} << 8) | in[at + 3];
}
// The result is signed: 0x8000 and above come out negative, so callers that want an unsigned field
// mask it with 0xffff.
int Get16(const Bytes& in, std::size_t at) {
  if (at + 2 > in.size()) return 0;
  return static_cast<std::int16_t>((in[at] << 8) | in[at + 1]);
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "make_figure_face: %s\n", why.c_str());
  return 1;
}

// Reads line by line, with `open` null between glyphs and set within one. On success the glyphs
// are non-empty, sorted by code and free of duplicates, which CmapTable and main rely on; on
// failure `error` says why and `glyphs` may be partly filled.
bool ReadGlyphs(const char* path, std::vector<Glyph>& glyphs, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = std::string(path) + ": cannot be read";
    return false;
  }
  std::string line;
  Glyph* open = nullptr;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = std::string(path) + ":" + std::to_string(number) + ": ";
    if (!open) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream words(line);
      std::string keyword, code;
      Glyph glyph;
      if (!(words >> keyword >> code >> glyph.width) || keyword != "glyph" ||
          code.rfind("U+", 0) != 0 || glyph.width <= 0 || glyph.width > 2 * kGrid) {
        error = where + "expected `glyph U+XXXX WIDTH`";
        return false;
      }
      glyph.code = static_cast<std::uint32_t>(std::stoul(code.substr(2), nullptr, 16));
      // 0xffff is left out because it closes the segment list in CmapTable.
      if (glyph.code == 0 || glyph.code > 0xfffe) {
        error = where + "a character of the Basic Multilingual Plane, please";
        return false;
      }
      glyphs.push_back(glyph);
      // The pointer into the vector stays good because nothing more is pushed until `end` has
      // cleared it.
      open = &glyphs.back();
    } else if (line == "end") {
      if (open->rows.empty() || open->rows.size() > static_cast<std::size_t>(kGrid)) {
        error = where + "a glyph of 1 to 12 rows, please";
        return false;
      }
      open = nullptr;
    } else if (line.size() != static_cast<std::size_t>(open->width) ||
               line.find_first_not_of("#.") != std::string::npos) {
      error = where + "a row of " + std::to_string(open->width) + " '#' or '.', please";
      return false;
    } else {
      open->rows.push_back(line);
    }
  }
  if (open) {
    error = std::string(path) + ": the last glyph has no `end`";
    return false;
  }
  // Format 4 of the cmap needs rising codes, and main takes the first and last characters from the
  // two ends.
  std::sort(glyphs.begin(), glyphs.end(),
            [](const Glyph& a, const Glyph& b) { return a.code < b.code; });
  // Once sorted, equal codes are neighbours, so comparing each with the one before finds them all.
  for (std::size_t i = 1; i < glyphs.size(); ++i) {
    if (glyphs[i].code == glyphs[i - 1].code) {
      error = std::string(path) + ": a character pictured twice";
      return false;
    }
  }
  if (glyphs.empty()) {
    error = std::string(path) + ": no glyph";
    return false;
  }
  return true;
}

// The tables of a TrueType file, by tag.
std::map<std::string, Bytes> ReadTables(const Bytes& file) {
  std::map<std::string, Bytes> tables;
  const auto count = static_cast<std::size_t>(Get16(file, 4) & 0xffff);
  for (std::size_t i = 0; i < count; ++i) {
    // A 12-byte header comes first, then records of 16 bytes: tag, checksum, offset, length.
    const std::size_t record = 12 + 16 * i;
    if (record + 16 > file.size()) break;
    const std::string tag(file.begin() + static_cast<std::ptrdiff_t>(record),
                          file.begin() + static_cast<std::ptrdiff_t>(record + 4));
    const std::size_t offset = Get32(file, record + 8);
    const std::size_t length = Get32(file, record + 12);
    // A table that runs beyond the file is left out, so main reports it as missing if it needs it.
    if (offset + length > file.size()) continue;
    tables[tag] = Bytes(file.begin() + static_cast<std::ptrdiff_t>(offset),
                        file.begin() + static_cast<std::ptrdiff_t>(offset + length));
  }
  return tables;
}

// A pixel's edge in font units.
int Unit(int pixels, int unitsPerEm) {
  // Rounds to the nearest unit: at 256 units per em, edges 1, 2 and 12 fall at 21, 43 and 256.
  // Neighbouring pixels compute their common edge from the same number, so no gap opens between
  // them.
  return (pixels * unitsPerEm + kGrid / 2) / kGrid;
}

// One entry of the glyf table with its extents; a glyph without ink keeps empty data and zero
// extents.
struct Outline {
  Bytes data;
  int points = 0;
  int contours = 0;
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// Each run of ink in a row is one rectangle, clockwise, of on-curve points.
Outline Draw(const Glyph& glyph, int unitsPerEm) {
  struct Box {
    int x0, y0, x1, y1;
  };
  std::vector<Box> boxes;
  const int height = static_cast<int>(glyph.rows.size());
  for (int r = 0; r < height; ++r) {
    const std::string& row = glyph.rows[static_cast<std::size_t>(r)];
    // Font y grows upwards while rows are read downwards: of three rows, the first has its bottom
    // edge at 2 and the last at 0, the baseline.
    const int bottom = height - 1 - r;
    for (int x = 0; x < glyph.width;) {
      if (row[static_cast<std::size_t>(x)] != '#') {
        ++x;
        continue;
      }
      // Extends the run to the first paper pixel or the row's end: `##.#` gives one box from 0 to
      // 2 and another from 3 to 4.
      int end = x;
      while (end < glyph.width && row[static_cast<std::size_t>(end)] == '#') ++end;
      boxes.push_back({Unit(x, unitsPerEm), Unit(bottom, unitsPerEm), Unit(end, unitsPerEm),
                       Unit(bottom + 1, unitsPerEm)});
      x = end;
    }
  }
  Outline outline;
  if (boxes.empty()) return outline;
  outline.contours = static_cast<int>(boxes.size());
  outline.points = 4 * outline.contours;
  // Starting values beyond any coordinate a glyph can have, so the first box replaces them.
  outline.xMin = outline.yMin = 1 << 20;
  outline.xMax = outline.yMax = -(1 << 20);
  for (const Box& b : boxes) {
    outline.xMin = std::min(outline.xMin, b.x0);
    outline.yMin = std::min(outline.yMin, b.y0);
    outline.xMax = std::max(outline.xMax, b.x1);
    outline.yMax = std::max(outline.yMax, b.y1);
  }
  Bytes& d = outline.data;
  Put16(d, outline.contours);
  Put16(d, outline.xMin);
  Put16(d, outline.yMin);
  Put16(d, outline.xMax);
  Put16(d, outline.yMax);
  // The index of each contour's last point: 3, 7, 11 and so on.
  for (int c = 0; c < outline.contours; ++c) Put16(d, 4 * c + 3);
  Put16(d, 0);                                                 // no instructions
  for (int p = 0; p < outline.points; ++p) d.push_back(0x01);  // on curve, 16-bit deltas
  // Coordinates are stored as differences from the point before, carried on from one contour to
  // the next, with all the x values ahead of all the y values.
  int x = 0, y = 0;
  std::vector<std::pair<int, int>> points;
  for (const Box& b : boxes) {
    points.insert(points.end(), {{b.x0, b.y0}, {b.x0, b.y1}, {b.x1, b.y1}, {b.x1, b.y0}});
  }
  for (const auto& point : points) {
    Put16(d, point.first - x);
    x = point.first;
  }
  for (const auto& point : points) {
    Put16(d, point.second - y);
    y = point.second;
  }
  while (d.size() % 4 != 0) d.push_back(0);
  return outline;
}

// Records and strings are gathered apart, because each record holds its text's offset from the
// start of the strings, which follow the last record.
Bytes NameTable() {
  const std::vector<std::pair<int, std::string>> names = {
      {1, kFamily}, {2, "Regular"},     {3, std::string(kFamily) + " Regular"},
      {4, kFamily}, {5, "Version 1.0"}, {6, "KelvoraFigures"}};
  Bytes strings;
  Bytes records;
  int count = 0;
  // Macintosh (Roman) and Windows (UTF-16, US English) records, each
  // sorted by platform, then name.
  for (const int platform : {1, 3}) {
    for (const auto& [id, text] : names) {
      const auto offset = static_cast<int>(strings.size());
      for (const char ch : text) {
        // A zero high byte makes UTF-16 of these texts, which holds only while they are ASCII.
        // Lengths count bytes, so `Regular` is 7 long for platform 1 and 14 for platform 3.
        if (platform == 3) strings.push_back(0);
        strings.push_back(static_cast<std::uint8_t>(ch));
      }
      Put16(records, platform);
      Put16(records, platform == 3 ? 1 : 0);
      Put16(records, platform == 3 ? 0x409 : 0);
      Put16(records, id);
      Put16(records, static_cast<int>(strings.size()) - offset);
      Put16(records, offset);
      ++count;
    }
  }
  Bytes table;
  Put16(table, 0);
  Put16(table, count);
  // Where the strings begin: with six names on two platforms, 6 + 12 * 12 = 150.
  Put16(table, 6 + 12 * count);
  table.insert(table.end(), records.begin(), records.end());
  table.insert(table.end(), strings.begin(), strings.end());
  return table;
}

// Format 4, one segment a character, glyph = code + delta.
Bytes CmapTable(const std::vector<Glyph>& glyphs) {
  // One more than the characters, for the closing segment at 0xffff that the format demands.
  const int segments = static_cast<int>(glyphs.size()) + 1;
  Bytes sub;
  Put16(sub, 4);
  Put16(sub, 0);  // length, set below
  Put16(sub, 0);
  Put16(sub, 2 * segments);
  // The search fields come from the largest power of two not above the segment count: 5 segments
  // give power 4 and log 2, so 8, 2 and 2 are written.
  int power = 1, log = 0;
  while (power * 2 <= segments) {
    power *= 2;
    ++log;
  }
  Put16(sub, 2 * power);
  Put16(sub, log);
  Put16(sub, 2 * segments - 2 * power);
  // End codes, a reserved zero, then start codes; the two lists are equal because each segment
  // covers a single character.
  for (const Glyph& g : glyphs) Put16(sub, static_cast<int>(g.code));
  Put16(sub, 0xffff);
  Put16(sub, 0);
  for (const Glyph& g : glyphs) Put16(sub, static_cast<int>(g.code));
  Put16(sub, 0xffff);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    // The sum of code and delta is taken modulo 0x10000: for U+0031 as the first glyph the delta
    // is 0xffd0, and 0x31 + 0xffd0 wraps to 1.
    Put16(sub, static_cast<int>((i + 1 + 0x10000 - glyphs[i].code) & 0xffff));
  }
  // Sends 0xffff to glyph 0, as 0xffff + 1 wraps to 0.
  Put16(sub, 1);
  // Zero range offsets tell the reader to use the deltas.
  for (int i = 0; i < segments; ++i) Put16(sub, 0);
  Set16(sub, 2, static_cast<int>(sub.size()));
  Bytes table;
  Put16(table, 0);
  Put16(table, 2);
  // Both the Unicode and the Windows record point to the same subtable, at byte 20.
  for (const auto& [platform, encoding] : {std::pair{0, 3}, std::pair{3, 1}}) {
    Put16(table, platform);
    Put16(table, encoding);
    Put32(table, 4 + 8 * 2);
  }
  table.insert(table.end(), sub.begin(), sub.end());
  return table;
}

// Sums the table as big-endian 32-bit words modulo 2^32, a short last word being filled out with
// zeros.
std::uint32_t CheckSum(const Bytes& table) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < table.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      word = (word << 8) | (i + j < table.size() ? table[i + j] : 0u);
    }
    sum += word;
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Fail("usage: make_figure_face FIGURES.txt SONG.ttf OUT.ttf");
  std::vector<Glyph> glyphs;
  std::string error;
  if (!ReadGlyphs(argv[1], glyphs, error)) return Fail(error);
  std::ifstream songFile(argv[2], std::ios::binary);
  const Bytes song{std::istreambuf_iterator<char>(songFile), std::istreambuf_iterator<char>()};
  std::map<std::string, Bytes> songTables = ReadTables(song);
  for (const char* tag : {"head", "hhea", "OS/2", "post"}) {
    // Indexing the map makes an empty entry for an absent tag, so missing and too short tables
    // both end here, as does a Song file that cannot be opened.
    if (songTables[tag].size() < 32) return Fail(std::string(argv[2]) + ": no " + tag + " table");
  }
  const int unitsPerEm = Get16(songTables["head"], 18) & 0xffff;
  if (unitsPerEm < 16) return Fail(std::string(argv[2]) + ": no units per em");

  Bytes glyf, loca, hmtx;
  // The loca table has one entry more than there are glyphs, each glyph lying between its entry
  // and the next; two equal entries mean no outline.
  Put32(loca, 0);  // .notdef: no outline
  Put32(loca, 0);
  Put16(hmtx, Unit(kGrid / 2, unitsPerEm));
  Put16(hmtx, 0);
  int maxPoints = 0, maxContours = 0;
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0, advanceMax = 0, minRight = 1 << 20;
  for (const Glyph& g : glyphs) {
    const Outline outline = Draw(g, unitsPerEm);
    glyf.insert(glyf.end(), outline.data.begin(), outline.data.end());
    Put32(loca, static_cast<std::uint32_t>(glyf.size()));
    const int advance = Unit(g.width, unitsPerEm);
    Put16(hmtx, advance);
    // The left side bearing must equal xMin, as the flags in `head` promise.
    Put16(hmtx, outline.xMin);
    maxPoints = std::max(maxPoints, outline.points);
    maxContours = std::max(maxContours, outline.contours);
    xMin = std::min(xMin, outline.xMin);
    yMin = std::min(yMin, outline.yMin);
    xMax = std::max(xMax, outline.xMax);
    yMax = std::max(yMax, outline.yMax);
    advanceMax = std::max(advanceMax, advance);
    minRight = std::min(minRight, advance - outline.xMax);
  }
  const int numGlyphs = static_cast<int>(glyphs.size()) + 1;

  Bytes head;
  Put32(head, 0x00010000);
  Put32(head, 0x00010000);
  // Must be zero while the checksums are taken, both the table's and the whole file's.
  Put32(head, 0);  // checkSumAdjustment, set below
  Put32(head, 0x5F0F3CF5);
  Put16(head, 0x000B);  // baseline and left side bearing at 0, integer scaling
  Put16(head, unitsPerEm);
  for (int i = 0; i < 4; ++i) Put32(head, 0);  // created, modified: none
  Put16(head, xMin);
  Put16(head, yMin);
  Put16(head, xMax);
  Put16(head, yMax);
  Put16(head, 0);
  Put16(head, 8);
  Put16(head, 2);
  Put16(head, 1);  // long offsets
  Put16(head, 0);

  // The Song face's vertical metrics and widths, with this face's extents.
  Bytes hhea = songTables["hhea"];
  // The table's fixed length; the fields below are then overwritten in place.
  hhea.resize(36);
  Set16(hhea, 10, std::max(advanceMax, Get16(hhea, 10) & 0xffff));
  Set16(hhea, 12, xMin);
  Set16(hhea, 14, minRight);
  Set16(hhea, 16, xMax);
  // Every glyph has its own advance in hmtx, .notdef included.
  Set16(hhea, 34, numGlyphs);

  Bytes maxp;
  Put32(maxp, 0x00010000);
  Put16(maxp, numGlyphs);
  Put16(maxp, maxPoints);
  Put16(maxp, maxContours);
  for (const int value : {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}) Put16(maxp, value);

  Bytes os2 = songTables["OS/2"];
  // Its first and last characters are this face's.
  if (os2.size() >= 68) {
    Set16(os2, 64, static_cast<int>(glyphs.front().code));
    Set16(os2, 66, static_cast<int>(glyphs.back().code));
  }
  // Only the 32-byte header is kept, underline included; version 3 has nothing after it.
  Bytes post(songTables["post"].begin(), songTables["post"].begin() + 32);
  post[0] = 0;
  post[1] = 3;
  post[2] = 0;
  post[3] = 0;  // version 3: no glyph names

  std::map<std::string, Bytes> tables = {{"OS/2", os2},         {"cmap", CmapTable(glyphs)},
                                         {"glyf", glyf},        {"head", head},
                                         {"hhea", hhea},        {"hmtx", hmtx},
                                         {"loca", loca},        {"maxp", maxp},
                                         {"name", NameTable()}, {"post", post}};
  // Padding comes before the directory is written, so every offset there is a multiple of four.
  for (auto& [tag, table] : tables) {
    while (table.size() % 4 != 0) table.push_back(0);
  }
  Bytes file;
  const int count = static_cast<int>(tables.size());
  int power = 1, log = 0;
  while (power * 2 <= count) {
    power *= 2;
    ++log;
  }
  Put32(file, 0x00010000);
  Put16(file, count);
  Put16(file, 16 * power);
  Put16(file, log);
  Put16(file, 16 * count - 16 * power);
  // The tables start right after the directory: with ten of them, at 12 + 160 = 172.
  std::uint32_t offset = static_cast<std::uint32_t>(12 + 16 * count);
  std::size_t headOffset = 0;
  for (const auto& [tag, table] : tables) {  // sorted by tag, as the directory must be
    file.insert(file.end(), tag.begin(), tag.end());
    Put32(file, CheckSum(table));
    Put32(file, offset);
    Put32(file, static_cast<std::uint32_t>(table.size()));
    if (tag == "head") headOffset = offset;
    offset += static_cast<std::uint32_t>(table.size());
  }
  for (const auto& [tag, table] : tables) file.insert(file.end(), table.begin(), table.end());
  // Chosen so that the finished file sums to the constant; it is therefore computed last and
  // stored in the field left at zero until now.
  const std::uint32_t adjustment = 0xB1B0AFBAu - CheckSum(file);
  for (int i = 0; i < 4; ++i) {
    file[headOffset + 8 + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(adjustment >> (24 - 8 * i));
  }

  std::FILE* out = std::fopen(argv[3], "wb");
  if (!out) return Fail(std::string(argv[3]) + ": cannot be written");
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  // Closing can fail when buffered bytes are flushed, so its result counts too; it stands first so
  // that the file is closed even after a short write.
  if (std::fclose(out) != 0 || !written) return Fail(std::string(argv[3]) + ": not written whole");
  return 0;
}
