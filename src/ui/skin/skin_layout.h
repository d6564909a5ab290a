// SPDX-License-Identifier: GPL-3.0-or-later
// Skin layout files and the pictures they name: where each control of a skinned
// window sits, which pictures give the window its background, outline and
// button faces, and how those pictures are loaded.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "text/ini_file.h"

namespace kelvoran::ui {

// Pictures and controls larger than this are refused: a skin is outside input.
inline constexpr int kMaxSkinDimension = 8192;
// Picture files are read whole before decoding; larger files are refused.
inline constexpr qint64 kMaxSkinPictureBytes = 64LL * 1024 * 1024;
// State surfaces reach this far beyond the window's client area.
inline constexpr int kStateSurfaceMargin = 100;

// One "x,y,width,height" value of a layout file.
struct ControlRect {
  int x = 1;
  int y = 1;
  int width = 1;
  int height = 1;

  QRect ToQRect() const { return QRect(x, y, width, height); }
  QPoint Position() const { return QPoint(x, y); }
  // A skin hides an image button by leaving it at (1, 1).
  bool AtDefaultPosition() const { return x == 1 && y == 1; }
  friend bool operator==(const ControlRect&, const ControlRect&) = default;
};

// Reads the leading four comma-separated decimal integers; anything after the
// fourth is ignored. Numbers that are missing or unreadable keep the default
// of the "1,1,1,1,x" value. Positions are bounded to +-kMaxSkinDimension and
// sizes to 0..kMaxSkinDimension.
ControlRect ParseLayoutValue(std::string_view value);

// One window's layout file, read once. Keys and sections match without regard
// to case (the usual INI rules of the program).
class SkinLayout {
 public:
  // A file that cannot be read gives an empty layout: every control at its
  // default, no background (so the window cannot be skinned).
  static SkinLayout Load(const std::filesystem::path& layout_file);
  // For tests and tools: layout text with the folder its pictures live in.
  static SkinLayout FromText(std::string_view text, std::filesystem::path skin_folder);

  // "BUTTONINFO" and "BUTTONINFO2" values; the default when the key is missing.
  ControlRect ButtonRect(std::string_view key) const;
  ControlRect SourceRect(std::string_view key) const;

  // "SCREEN" values; nullopt when the key is missing or empty.
  std::optional<std::string> ScreenValue(std::string_view key) const;
  std::optional<std::string> MainPicture() const { return ScreenValue("Main"); }
  // Defaults to the background picture.
  std::optional<std::string> MaskPicture() const;
  std::optional<std::string> Link() const { return ScreenValue("Link"); }

  // The folder the layout file lives in; pictures are named relative to it.
  const std::filesystem::path& SkinFolder() const { return folder_; }
  // The picture file for a name from the layout file or a fixed picture name.
  // Backslashes count as folder separators. nullopt for an absolute name or
  // one that climbs out of the skin folder with "..".
  std::optional<std::filesystem::path> PicturePath(std::string_view relative_name) const;

  bool Loaded() const { return loaded_; }

 private:
  text::IniFile ini_;
  std::filesystem::path folder_;
  bool loaded_ = false;
};

// Decodes a bitmap, JPEG, GIF or PNG file read whole into memory. A null
// image when the file is missing, too large, or not a picture.
QImage LoadSkinPicture(const std::filesystem::path& file);

// An off-screen surface as large as the client area plus kStateSurfaceMargin
// both ways, black, with the picture copied in at its own size from (0, 0).
// A missing or undecodable picture leaves the whole surface black. nullopt
// only when the surface itself cannot be created.
std::optional<QImage> LoadStateSurface(const std::optional<std::filesystem::path>& file,
                                       QSize client_size);

// The window outline: every pixel that is not pure white (red, green and blue
// all 255) belongs to the window.
QRegion RegionFromMask(const QImage& mask);

}  // namespace kelvoran::ui
