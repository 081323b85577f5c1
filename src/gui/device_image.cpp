/*
 * Converts and encodes the device's pictures and reads or repairs bitmap headers. convert_image
 * decodes bytes with Qt and passes the picture through transform_image (scale, then rotate) and
 * encode_image. encode_image hands GIF to encode_gif, which writes through giflib into a
 * QByteArray via append_to_array, and sends the other formats to QImageWriter over a QBuffer. The
 * anonymous table maps each ImageFormat to its writer name, extension and string id. The
 * little-endian helpers read and patch header fields in place for bmp_header_size and
 * load_device_bitmap.
 */
#include "gui/device_image.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTransform>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include <gif_lib.h>

#include "base/file_io.h"
#include "base/string_ids.h"
#include "gui/qt_text.h"

namespace orv::gui {

namespace {
// One row per ImageFormat, in enum order, since names indexes kFormats by the enum's value.
struct FormatNames {
    const char* writer;     // Qt's name of the format
    const char* extension;  // of written files
    int string_id;
};
constexpr FormatNames kFormats[kImageFormatCount] = {
    {"jpeg", "jpg", str::kImageFormatJpeg}, {"gif", "gif", str::kImageFormatGif},
    {"png", "png", str::kImageFormatPng},   {"tiff", "tif", str::kImageFormatTiff},
    {"bmp", "bmp", str::kImageFormatBmp},
};

const FormatNames& names(ImageFormat format) {
    // Out-of-range values are clamped to an end row: 7 gives Bmp and -1 gives Jpeg.
    const int i = std::clamp(static_cast<int>(format), 0, kImageFormatCount - 1);
    return kFormats[i];
}

// Builds the value from the highest byte down, so bytes 0C 00 00 00 at `at` give 12. The caller
// must make sure four bytes exist.
std::uint32_t le32(const QByteArray& b, int at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(b[at + k]);
    return v;
}
std::uint32_t le16(const QByteArray& b, int at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}
// Writes the lowest byte first, the inverse of le32.
void put_le32(QByteArray& b, int at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

// giflib's output callback. UserData is the QByteArray given to EGifOpen, and returning size
// reports every byte as written.
int append_to_array(GifFileType* gif, const GifByteType* data, int size) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), size);
    return size;
}
}  // namespace

const char* image_extension(ImageFormat format) {
    return names(format).extension;
}
int image_format_string(ImageFormat format) {
    return names(format).string_id;
}

QImage transform_image(const QImage& image, const ImageConversion& how) {
    QImage out = image;
    if (how.size && how.size->isValid() && out.size() != *how.size)
        out = out.scaled(*how.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Values outside 0..3 are clamped, so 5 turns 270 degrees and -1 does not turn at all.
    const int quarter = std::clamp(how.rotation, 0, 3);
    if (quarter != 0) out = out.transformed(QTransform().rotate(90.0 * quarter));
    return out;
}

QByteArray encode_gif(const QImage& image) {
    if (image.isNull()) return {};
    // Up to 256 colours: the image's own when it has no more, else a
    // dithered palette.
    const QImage indexed =
        image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8);
    const QList<QRgb> table = indexed.colorTable();
    // Finds the smallest depth, at least 1, whose 2^bits holds the palette: 3 colours give 2 bits
    // (4 entries) and 200 give 8 (256).
    int bits = 1;
    while ((1 << bits) < table.size()) ++bits;
    // Padded with black to 2^bits entries, since a GIF colour table holds a power of two.
    std::vector<GifColorType> colours(static_cast<std::size_t>(1) << bits, GifColorType{0, 0, 0});
    for (qsizetype i = 0; i < table.size(); ++i) {
        colours[static_cast<std::size_t>(i)] = GifColorType{
            static_cast<GifByteType>(qRed(table[i])), static_cast<GifByteType>(qGreen(table[i])),
            static_cast<GifByteType>(qBlue(table[i]))};
    }
    QByteArray out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, append_to_array, &error);
    if (gif == nullptr) return {};
    ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
    // Short-circuits, so the image descriptor is written only after the map and the screen
    // descriptor succeed; it sets no interlace and no local map.
    bool ok = map != nullptr &&
              EGifPutScreenDesc(gif, indexed.width(), indexed.height(), bits, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) ==
                  GIF_OK;
    std::vector<GifPixelType> line(static_cast<std::size_t>(indexed.width()));
    for (int y = 0; ok && y < indexed.height(); ++y) {
        // Format_Indexed8 keeps one palette-index byte per pixel, so width bytes copy exactly one
        // row and leave any scanline padding behind.
        std::memcpy(line.data(), indexed.constScanLine(y), line.size());
        ok = EGifPutLine(gif, line.data(), indexed.width()) == GIF_OK;
    }
    // Closing writes the trailer and frees the handle in every case.
    if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    if (map != nullptr) GifFreeMapObject(map);
    // Any failure, including one at close, returns an empty array instead of a partial file.
    return ok ? out : QByteArray();
}

QByteArray encode_image(const QImage& image, ImageFormat format) {
    if (image.isNull()) return {};
    if (format == ImageFormat::Gif) return encode_gif(image);
    QByteArray out;
    // QImageWriter writes through the buffer straight into out.
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, names(format).writer);
    // JPEG and BMP carry no transparency: the picture goes opaque.
    const bool opaque = format == ImageFormat::Jpeg || format == ImageFormat::Bmp;
    const QImage source = opaque && image.hasAlphaChannel()
                              ? image.convertToFormat(QImage::Format_RGB32)
                              : image;
    // When Qt cannot write the format, the result is an empty array.
    if (!writer.write(source)) return {};
    return out;
}

QByteArray convert_image(const QByteArray& source, const ImageConversion& how) {
    QImage image;
    // Qt detects the format from the data; bytes it cannot decode end here with an empty result.
    if (!image.loadFromData(source)) return {};
    return encode_image(transform_image(image, how), how.format);
}

int write_file_whole(const QString& target, const QByteArray& bytes) {
    const auto written = base::write_file_atomic(
        std::filesystem::path(u8(target)), [&bytes](base::ByteSink& sink) {
            return sink.write(bytes.constData(), static_cast<std::size_t>(bytes.size()))
                       ? 0
                       : str::kMsgCannotSaveFile;
        });
    // Any nonzero message from the atomic write, whether it comes from the sink or from
    // write_file_atomic itself, is reported as the same save error.
    return written.message == 0 ? 0 : str::kMsgCannotSaveFile;
}

std::optional<QSize> bmp_header_size(const QByteArray& head) {
    if (head.size() < 26 || !head.startsWith("BM")) return std::nullopt;
    int width = 0;
    int height = 0;
    // Offset 14 holds the header's own size. A value of 12 marks the core header, while a 40-byte
    // header takes the 32-bit branch.
    if (le32(head, 14) == 12) {
        width = static_cast<int>(le16(head, 18));
        height = static_cast<int>(le16(head, 20));
    } else {
        width = static_cast<int>(le32(head, 18));
        // Bottom-up bitmaps have a positive height, top-down ones a negative.
        height = std::abs(static_cast<int>(le32(head, 22)));
    }
    // Rejects zero sizes, and also widths whose 32-bit value reads as negative.
    if (width <= 0 || height <= 0) return std::nullopt;
    return QSize(width, height);
}

QImage load_device_bitmap(const QByteArray& bytes) {
    QImage image;
    if (image.loadFromData(bytes, "BMP")) return image;
    // At least 38 bytes are needed so that offset 34 can be patched in place.
    if (bytes.size() < 38) return {};
    QByteArray repaired = bytes;
    put_le32(repaired, 2, static_cast<std::uint32_t>(repaired.size()));
    if (le32(repaired, 14) != 12) put_le32(repaired, 34, 0);
    // If the repaired copy also fails to load, image stays null.
    image.loadFromData(repaired, "BMP");
    return image;
}

}  // namespace orv::gui
