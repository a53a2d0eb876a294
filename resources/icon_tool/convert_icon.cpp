// Build tool: writes the application icon (XPM) in the format that the
// output file's suffix names: PNG for the desktop, at the picture's own
// size; ICO for Windows, with the images Windows picks from for its views
// and scales (16, 24, 32, 48, 64 and 256 px), all made from the one picture.
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr std::array kIconSizes{16, 24, 32, 48, 64, 256};

// The picture at SIZE px: whole multiples of it keep its pixels sharp; any
// other size is smoothed from the next multiple above it, so its lines stay
// of even weight.
QImage Scaled(const QImage& picture, int size) {
  const int own = picture.width();
  if (size % own == 0)
    return picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  const int multiple = (size + own - 1) / own * own;
  return picture.scaled(multiple, multiple, Qt::IgnoreAspectRatio, Qt::FastTransformation)
      .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void Put16(std::vector<char>& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xffu));
  out.push_back(static_cast<char>((value >> 8) & 0xffu));
}

void Put32(std::vector<char>& out, std::uint32_t value) {
  Put16(out, value & 0xffffu);
  Put16(out, value >> 16);
}

// One image as an icon stores it: a 32-bit bitmap, bottom row first, with
// its transparency mask; the 256 px one as PNG, as Windows takes it.
std::vector<char> IconImage(const QImage& image) {
  std::vector<char> out;
  if (image.width() >= 256) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    return {png.begin(), png.end()};
  }
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  const auto side = static_cast<std::uint32_t>(argb.width());
  const std::uint32_t maskRow = (side + 31) / 32 * 4;
  Put32(out, 40);
  Put32(out, side);
  Put32(out, side * 2);  // the colours and the mask
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, 0);
  Put32(out, side * side * 4 + maskRow * side);
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  for (int y = argb.height() - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) Put32(out, row[x]);
  }
  for (int y = argb.height() - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    std::vector<unsigned char> mask(maskRow, 0);
    for (int x = 0; x < argb.width(); ++x) {
      if (qAlpha(row[x]) == 0) {
        mask[static_cast<std::size_t>(x / 8)] |= static_cast<unsigned char>(0x80u >> (x % 8));
      }
    }
    out.insert(out.end(), mask.begin(), mask.end());
  }
  return out;
}

bool WriteIco(const QImage& picture, const QString& path) {
  std::vector<std::vector<char>> images;
  for (const int size : kIconSizes) {
    images.push_back(IconImage(Scaled(picture, size)));
    if (images.back().empty()) return false;
  }
  std::vector<char> out;
  Put16(out, 0);
  Put16(out, 1);  // an icon
  Put16(out, static_cast<unsigned>(images.size()));
  auto offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = kIconSizes[i];
    out.push_back(static_cast<char>(size >= 256 ? 0 : size));
    out.push_back(static_cast<char>(size >= 256 ? 0 : size));
    out.push_back(0);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<std::uint32_t>(images[i].size()));
    Put32(out, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const auto size = static_cast<qint64>(out.size());
  return file.write(out.data(), size) == size && file.flush() &&
         (file.close(), file.error() == QFileDevice::NoError);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  const QImage icon(QString::fromLocal8Bit(argv[1]));
  if (icon.isNull() || icon.width() != icon.height()) return 1;
  const QString output = QString::fromLocal8Bit(argv[2]);
  if (output.endsWith(QLatin1String(".ico"))) return WriteIco(icon, output) ? 0 : 1;
  return icon.save(output) ? 0 : 1;
}
