#pragma once

// Window geometry is designed in twips (1/1440 inch) from the top-left
// corner of the client area; the window shows it at 15 twips per logical
// pixel (96 dots per inch).

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cmath>

namespace kelvora::look {

inline constexpr int kTwipsPerPixel = 15;

constexpr int Px(int twips) {
  return twips / kTwipsPerPixel;
}

struct TwipRect {
  int left, top, width, height;
  constexpr QRect ToPixels() const { return {Px(left), Px(top), Px(width), Px(height)}; }
};

// Fractional twips, as the centring computes them, to the nearest whole
// pixel (halves away from zero).
inline int PxRounded(float twips) {
  return static_cast<int>(std::lround(twips / static_cast<float>(kTwipsPerPixel)));
}

}  // namespace kelvora::look
