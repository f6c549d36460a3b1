#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <stdexcept>

namespace glimmerpad::utils {

// Encoded image bytes and their MIME type ("image/jpeg" or "image/png").
struct ProcessedImage {
    QByteArray bytes;
    QString mimeType;
};

// The bytes are not an image the decoder knows.
class ImageFormatError : public std::runtime_error {
public:
    ImageFormatError() : std::runtime_error("unsupported image") {}
};

// The store's cover: a centred 16:9 crop at 1600 × 900 (nearest neighbour), JPEG quality 85.
// Decoding, scaling and encoding run on a worker thread; the future fails with ImageFormatError.
QFuture<ProcessedImage> processStoreCover(const QByteArray& bytes);

// The store's logo: a centred square at 512 × 512 (nearest neighbour), PNG.
QFuture<ProcessedImage> processStoreLogo(const QByteArray& bytes);

} // namespace glimmerpad::utils
