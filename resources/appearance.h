#pragma once

#include <QFont>

namespace kelvora::look {

// "宋体" 9 pt: a Chinese character 12 pixels square, a Latin one half as
// wide. SimSun where it is installed, else a Song (Ming) style Simplified
// Chinese face of the same cell, else any CJK face.
QFont DefaultFont();

// The title face: "宋体" 12 pt, bold.
QFont TitleFont();

}  // namespace kelvora::look
