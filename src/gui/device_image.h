// The device's pictures: screenshots converted to another size, turned and
// written in one of five formats, the native size read from a screenshot,
// and the set icons, whose bitmap headers devices often get wrong.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

namespace orv::gui {

// The formats of the screenshot dump, by their index in dialog 6002 and the
// [Dump Device] settings.
enum class ImageFormat { Jpeg = 0, Gif = 1, Png = 2, Tiff = 3, Bmp = 4 };
inline constexpr int kImageFormatCount = 5;
// "jpg", "gif", "png", "tif", "bmp": the extension of written files.
const char* image_extension(ImageFormat format);
// The string id of the format's name in the list.
int image_format_string(ImageFormat format);

// What the dump does with each screenshot.
struct ImageConversion {
    std::optional<QSize> size;  // exactly this many pixels, before turning
    int rotation = 0;           // 0..3: 0, 90, 180 or 270 degrees clockwise
    ImageFormat format = ImageFormat::Png;
};

// Scaled to the size (smoothly), then turned clockwise.
QImage transform_image(const QImage& image, const ImageConversion& how);
// The image in the format's file form; empty when it cannot be encoded. GIF
// is written through giflib with the colours reduced to a palette of 256.
QByteArray encode_image(const QImage& image, ImageFormat format);
QByteArray encode_gif(const QImage& image);
// A picture file's bytes (BMP, PNG, ...) converted; empty when they cannot be
// read or the result cannot be encoded.
QByteArray convert_image(const QByteArray& source, const ImageConversion& how);
// Writes `target` whole or not at all (a temporary beside it renamed into
// place). Returns 0 or message 14220.
int write_file_whole(const QString& target, const QByteArray& bytes);

// The pixel size in a BMP file's header: a core header (size 12) keeps
// 16-bit width and height at offsets 18 and 20, the later headers 32-bit
// values at 18 and 22. Nothing when the bytes are too short or not a bitmap.
std::optional<QSize> bmp_header_size(const QByteArray& head);

// A set icon from the device: loaded as it is, or, when that fails, with
// the file-size field (offset 2) set to the real size and, unless the header
// is the old core header, the image-size field (offset 34) set to 0.
QImage load_device_bitmap(const QByteArray& bytes);

}  // namespace orv::gui
