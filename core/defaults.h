#pragma once

// The program's defaults, in one place. CMake reads the version and the icon size from
// this file (top-level CMakeLists.txt) for the desktop files and the icon it draws, so
// each of those stays a plain literal on a line of its own.

#include <cstdint>

namespace varirid::defaults {

inline constexpr const char* kProgramName = "Varirid";
inline constexpr const char* kVersion = "1.0.0.0";
inline constexpr const char* kDescription = "Ein Programm zum Zeichnen von Variriden";

// The picture area of a new window.
inline constexpr int32_t kPictureWidth = 362;
inline constexpr int32_t kPictureHeight = 240;

// The view record of a new window.
inline constexpr int32_t kTiefe = 259;
inline constexpr double kParam1 = 2.0;
inline constexpr double kParam2 = 8.0;
// Skalefaktor starts as this divided by Tiefe: 0xF60000, not the 0x1000000 that automatic
// colours divide.
inline constexpr int32_t kSkalefaktorDividend = 0xF60000;
inline constexpr int32_t kSkalefaktor = kSkalefaktorDividend / kTiefe;

// The program icon, drawn by the render pass from the start-up view.
inline constexpr int32_t kIconWidth = 128;
inline constexpr int32_t kIconHeight = 127;

}  // namespace varirid::defaults
