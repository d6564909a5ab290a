// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/skin/skin_layout.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QVector>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace kelvoran::ui {
namespace {

// ButtonRect reads BUTTONINFO, SourceRect reads BUTTONINFO2 and ScreenValue reads SCREEN.
constexpr std::string_view kButtonSection = "BUTTONINFO";
constexpr std::string_view kSourceSection = "BUTTONINFO2";
constexpr std::string_view kScreenSection = "SCREEN";
// Runs are merged into the region in batches of this many rectangles.
constexpr int kRegionBatch = 2000;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v';
}

// One "%d": optional blanks, optional sign, at least one digit. The value
// saturates instead of overflowing; the caller bounds it.
std::optional<long long> ReadInteger(std::string_view text, size_t& pos) {
  // Blanks are skipped only before the sign, and the digits must follow the sign directly. pos
  // ends after the last digit, or after the sign when no digit follows. The cap of 2^40 keeps
  // value * 10 far from overflow. Example: " -12,4" from 0 returns -12 and leaves pos on the
  // comma.
  while (pos < text.size() && IsBlank(text[pos]))
    ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  size_t digits_start = pos;
  long long value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    value = std::min<long long>(value * 10 + (text[pos] - '0'), 1LL << 40);
    ++pos;
  }
  if (pos == digits_start)
    return std::nullopt;
  return negative ? -value : value;
}

int Bound(long long value, long long low, long long high) {
  return static_cast<int>(std::clamp(value, low, high));
}

}  // namespace

// Reads "x,y,width,height". The comma must follow a number directly: "10 ,20" stops after x,
// because blanks are skipped only before a number. Parsing stops at the first missing comma or
// number, which leaves the later fields at ControlRect's defaults. Text after the fourth number is
// ignored. Example: "10, -5,300" gives x 10, y -5 and width 300.
ControlRect ParseLayoutValue(std::string_view value) {
  ControlRect rect;
  std::array<int*, 4> fields = {&rect.x, &rect.y, &rect.width, &rect.height};
  size_t pos = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) {
      if (pos >= value.size() || value[pos] != ',')
        break;
      ++pos;
    }
    std::optional<long long> number = ReadInteger(value, pos);
    if (!number)
      break;
    // Sizes are clamped to 0..kMaxSkinDimension and positions to ±kMaxSkinDimension, so a width of
    // -40 becomes 0.
    bool is_size = i >= 2;
    *fields[i] = Bound(*number, is_size ? 0 : -kMaxSkinDimension, kMaxSkinDimension);
  }
  return rect;
}

// folder_ is set even when loading fails; the layout then reports that it is not loaded.
SkinLayout SkinLayout::Load(const std::filesystem::path& layout_file) {
  SkinLayout layout;
  layout.folder_ = layout_file.parent_path();
  if (std::optional<text::IniFile> ini = text::IniFile::Load(layout_file)) {
    layout.ini_ = std::move(*ini);
    layout.loaded_ = true;
  }
  return layout;
}

// Always marked loaded, whatever Parse made of the text.
SkinLayout SkinLayout::FromText(std::string_view text, std::filesystem::path skin_folder) {
  SkinLayout layout;
  layout.ini_ = text::IniFile::Parse(text);
  layout.folder_ = std::move(skin_folder);
  layout.loaded_ = true;
  return layout;
}

// A missing key gives a default ControlRect.
ControlRect SkinLayout::ButtonRect(std::string_view key) const {
  std::optional<std::string> value = ini_.Find(kButtonSection, key);
  return value ? ParseLayoutValue(*value) : ControlRect{};
}

ControlRect SkinLayout::SourceRect(std::string_view key) const {
  std::optional<std::string> value = ini_.Find(kSourceSection, key);
  return value ? ParseLayoutValue(*value) : ControlRect{};
}

// An empty value counts as missing, so MaskPicture falls back to MainPicture instead of returning
// an empty name.
std::optional<std::string> SkinLayout::ScreenValue(std::string_view key) const {
  std::optional<std::string> value = ini_.Find(kScreenSection, key);
  if (!value || value->empty())
    return std::nullopt;
  return value;
}

std::optional<std::string> SkinLayout::MaskPicture() const {
  if (std::optional<std::string> mask = ScreenValue("Mask"))
    return mask;
  return MainPicture();
}

// Backslashes become slashes first, so "skin\\a.bmp" gives folder_ / "skin/a.bmp". Empty, absolute
// and rooted names give nullopt, and so does any name with a ".." part.
std::optional<std::filesystem::path> SkinLayout::PicturePath(std::string_view relative_name) const {
  std::string name(relative_name);
  std::replace(name.begin(), name.end(), '\\', '/');
  std::filesystem::path relative(name);
  if (name.empty() || relative.is_absolute() || relative.has_root_name())
    return std::nullopt;
  for (const std::filesystem::path& part : relative) {
    if (part == "..")
      return std::nullopt;
  }
  return folder_ / relative;
}

// Any failure gives a null image. The file size is checked before reading, and the picture size is
// read from the header and checked before decoding, so oversized pictures are refused before their
// pixels are allocated. Automatic orientation is off, so pictures are used as stored.
QImage LoadSkinPicture(const std::filesystem::path& file) {
  QFile input(QString::fromStdString(file.string()));
  if (!input.open(QIODevice::ReadOnly) || input.size() > kMaxSkinPictureBytes)
    return {};
  // Exactly the file's size: reading up to the limit would first allocate
  // the whole limit for every picture.
  QByteArray bytes = input.read(input.size());
  if (bytes.size() > kMaxSkinPictureBytes)
    return {};
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(false);
  QSize size = reader.size();
  if (!size.isValid() || size.width() > kMaxSkinDimension || size.height() > kMaxSkinDimension) {
    return {};
  }
  QImage image = reader.read();
  if (image.isNull() || image.width() > kMaxSkinDimension || image.height() > kMaxSkinDimension) {
    return {};
  }
  return image;
}

namespace {

// `picture` at (0, 0) of `surface`, both RGB32, and black wherever it does
// not reach.
void CopyIntoBlack(const QImage& picture, QImage& surface) {
  // Both images must be RGB32, four bytes a pixel, for the row copy to work. Example: a 100×50
  // picture in a 120×60 surface copies 100 pixels of each of rows 0 to 49 and blackens the other
  // 20; rows 50 to 59 are all black.
  constexpr QRgb kBlack = 0xff000000;
  const int width = std::min(picture.width(), surface.width());
  const int rows = std::min(picture.height(), surface.height());
  const auto copied = static_cast<size_t>(width) * sizeof(QRgb);
  for (int y = 0; y < surface.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(surface.scanLine(y));
    int from = 0;
    if (y < rows) {
      std::memcpy(line, picture.constScanLine(y), copied);
      from = width;
    }
    std::fill(line + from, line + surface.width(), kBlack);
  }
}

}  // namespace

// The surface is the client size plus kStateSurfaceMargin in each direction. nullopt comes only
// from a bad size or a failed allocation; a missing or unreadable picture still gives a surface,
// all black.
std::optional<QImage> LoadStateSurface(const std::optional<std::filesystem::path>& file,
                                       QSize client_size) {
  if (client_size.width() < 0 || client_size.height() < 0 ||
      client_size.width() > kMaxSkinDimension || client_size.height() > kMaxSkinDimension) {
    return std::nullopt;
  }
  QImage surface(client_size + QSize(kStateSurfaceMargin, kStateSurfaceMargin),
                 QImage::Format_RGB32);
  if (surface.isNull())
    return std::nullopt;
  QImage picture = file ? LoadSkinPicture(*file) : QImage();
  if (picture.format() == QImage::Format_RGB32) {
    // Decoded pictures are mostly RGB32 already: their rows are copied and
    // only the rest is painted black, one pass over a window-sized surface
    // instead of two.
    CopyIntoBlack(picture, surface);
    return surface;
  }
  surface.fill(Qt::black);
  if (!picture.isNull()) {
    QPainter painter(&surface);
    // Source mode writes the picture's pixels over the black instead of blending them in.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), picture);
  }
  return surface;
}

// A pixel whose RGB is pure white is left out whatever its alpha, and every other pixel is in the
// region. Each row's non-white runs are compared with the open band's: rows 0 to 9, each with the
// run [5, 15), give one rectangle (5, 0, 10, 10). Rectangles are merged a batch at a time, and a
// null mask gives an empty region.
QRegion RegionFromMask(const QImage& mask) {
  if (mask.isNull())
    return {};
  QImage pixels = mask.convertToFormat(QImage::Format_RGB32);
  QRegion region;
  QVector<QRect> batch;
  batch.reserve(kRegionBatch);
  auto flush = [&] {
    if (batch.isEmpty())
      return;
    QRegion part;
    part.setRects(batch.constData(), static_cast<int>(batch.size()));
    region = region.united(part);
    batch.clear();
  };
  // Rows with the same runs as the row above make one taller band, which
  // keeps the region small for the usual shapes.
  std::vector<std::pair<int, int>> band_runs;
  int band_top = 0;
  auto close_band = [&](int bottom) {
    for (const auto& [start, end] : band_runs) {
      batch.append(QRect(start, band_top, end - start, bottom - band_top));
      if (batch.size() == kRegionBatch)
        flush();
    }
  };
  std::vector<std::pair<int, int>> runs;
  for (int y = 0; y < pixels.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    runs.clear();
    int x = 0;
    while (x < pixels.width()) {
      while (x < pixels.width() && (row[x] & 0xFFFFFFu) == 0xFFFFFFu)
        ++x;
      int start = x;
      while (x < pixels.width() && (row[x] & 0xFFFFFFu) != 0xFFFFFFu)
        ++x;
      if (x > start)
        runs.emplace_back(start, x);
    }
    if (y > 0 && runs == band_runs)
      continue;
    close_band(y);
    band_runs = runs;
    band_top = y;
  }
  // Closes the last open band at the image's bottom edge; flush then merges the final partial
  // batch.
  close_band(pixels.height());
  flush();
  return region;
}

}  // namespace kelvoran::ui
