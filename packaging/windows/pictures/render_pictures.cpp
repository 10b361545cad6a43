// Build tool: writes the Windows panel's icon 128 and bitmap 146 as the
// files the resource compiler takes, from the pictures the Linux panel
// draws: an .ico with the 32 x 32 and 16 x 16 images at 4 bits per pixel
// (16 colours), and a .bmp of the kit's picture at 8 bits per pixel with
// its 256-entry palette.
//
//   quillon_render_pictures <icon.ico> <picture.bmp>

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/app_resources.h"

namespace {

class Bytes {
 public:
  void U8(unsigned value) { data_.append(static_cast<char>(value & 0xFF)); }
  void U16(unsigned value) {
    U8(value);
    U8(value >> 8);
  }
  void U32(std::uint32_t value) {
    U16(value & 0xFFFF);
    U16(value >> 16);
  }
  void Append(const QByteArray& more) { data_.append(more); }
  const QByteArray& Data() const { return data_; }
  int Size() const { return static_cast<int>(data_.size()); }

 private:
  QByteArray data_;
};

// Rows are stored bottom-up, each padded to four bytes.
int RowBytes(int width, int bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

void InfoHeader(Bytes& out, int width, int height, int bitsPerPixel, int colours, int imageBytes) {
  out.U32(40);
  out.U32(static_cast<std::uint32_t>(width));
  out.U32(static_cast<std::uint32_t>(height));
  out.U16(1);  // planes
  out.U16(static_cast<unsigned>(bitsPerPixel));
  out.U32(0);  // BI_RGB
  out.U32(static_cast<std::uint32_t>(imageBytes));
  out.U32(0);
  out.U32(0);
  out.U32(static_cast<std::uint32_t>(colours));
  out.U32(0);
}

void Palette(Bytes& out, const QImage& image, int colours) {
  const QList<QRgb> table = image.colorTable();
  for (int i = 0; i < colours; ++i) {
    const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
    out.U8(static_cast<unsigned>(qBlue(c)));
    out.U8(static_cast<unsigned>(qGreen(c)));
    out.U8(static_cast<unsigned>(qRed(c)));
    out.U8(0);
  }
}

// The palette indices, packed at 4 or 8 bits per pixel, bottom row first.
QByteArray Pixels(const QImage& image, int bitsPerPixel) {
  const int stride = RowBytes(image.width(), bitsPerPixel);
  QByteArray pixels(stride * image.height(), '\0');
  for (int y = 0; y < image.height(); ++y) {
    char* row = pixels.data() + (image.height() - 1 - y) * stride;
    const uchar* source = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      if (bitsPerPixel == 8) {
        row[x] = static_cast<char>(source[x]);
      } else {
        const int shift = x % 2 == 0 ? 4 : 0;
        row[x / 2] = static_cast<char>(row[x / 2] | ((source[x] & 0x0F) << shift));
      }
    }
  }
  return pixels;
}

QByteArray Icon(const std::vector<QImage>& images) {
  std::vector<QByteArray> bodies;
  for (const QImage& image : images) {
    Bytes body;
    const int colourBytes = RowBytes(image.width(), 4) * image.height();
    const int maskBytes = RowBytes(image.width(), 1) * image.height();
    // An icon image's height counts its colour and mask halves.
    InfoHeader(body, image.width(), image.height() * 2, 4, 16, colourBytes + maskBytes);
    Palette(body, image, 16);
    body.Append(Pixels(image, 4));
    body.Append(QByteArray(maskBytes, '\0'));  // every pixel opaque
    bodies.push_back(body.Data());
  }
  Bytes out;
  out.U16(0);
  out.U16(1);  // an icon
  out.U16(static_cast<unsigned>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    out.U8(static_cast<unsigned>(images[i].width()));
    out.U8(static_cast<unsigned>(images[i].height()));
    out.U8(16);  // colours
    out.U8(0);
    out.U16(1);  // planes
    out.U16(4);  // bits per pixel
    out.U32(static_cast<std::uint32_t>(bodies[i].size()));
    out.U32(offset);
    offset += static_cast<std::uint32_t>(bodies[i].size());
  }
  for (const QByteArray& body : bodies) out.Append(body);
  return out.Data();
}

QByteArray Bitmap(const QImage& image) {
  Bytes info;
  const QByteArray pixels = Pixels(image, 8);
  InfoHeader(info, image.width(), image.height(), 8, 256, static_cast<int>(pixels.size()));
  Palette(info, image, 256);
  Bytes out;
  out.U8('B');
  out.U8('M');
  out.U32(static_cast<std::uint32_t>(14 + info.Size() + pixels.size()));
  out.U32(0);
  out.U32(static_cast<std::uint32_t>(14 + info.Size()));  // where the pixels start
  out.Append(info.Data());
  out.Append(pixels);
  return out.Data();
}

// Written beside the path, then renamed over it.
bool Write(const char* path, const QByteArray& data) {
  QSaveFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
    std::fprintf(stderr, "quillon_render_pictures: cannot write %s\n", path);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <icon.ico> <picture.bmp>\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // the pictures' lettering needs the font database

  using quillon::app::KitPictureImage;
  using quillon::app::MainIconImage;
  const std::vector<QImage> icons = {MainIconImage(32), MainIconImage(16)};
  const QImage picture = KitPictureImage();
  for (const QImage& image : icons) {
    if (image.format() != QImage::Format_Indexed8 || image.colorCount() > 16) {
      std::fprintf(stderr, "quillon_render_pictures: the icon is not drawn in 16 colours\n");
      return 1;
    }
  }
  if (picture.format() != QImage::Format_Indexed8 || picture.colorCount() > 256) {
    std::fprintf(stderr, "quillon_render_pictures: the kit's picture is not drawn with a palette\n");
    return 1;
  }
  return Write(argv[1], Icon(icons)) && Write(argv[2], Bitmap(picture)) ? 0 : 1;
}
