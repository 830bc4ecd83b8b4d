#pragma once
// Pixel figures are written for a 96-DPI display; a window on another display scales them by its DPI.
namespace corvix {

inline constexpr unsigned kDefaultDpi = 96;

// `value` pixels at 96 DPI as pixels at `dpi`, rounded to the nearest (halves away from zero, as MulDiv).
constexpr int ScaleForDpi(int value, unsigned dpi) {
  const long long product = static_cast<long long>(value) * static_cast<long long>(dpi);
  const long long half = kDefaultDpi / 2;
  return static_cast<int>(product >= 0 ? (product + half) / kDefaultDpi : -((-product + half) / kDefaultDpi));
}

}  // namespace corvix
