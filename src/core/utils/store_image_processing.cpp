/*
 * Turns image bytes into fixed-size encoded pictures off the calling thread. Both public functions
 * hand runOnWorker a lambda that computes a centred crop; the worker decodes the bytes, runs the
 * lambda and fills the future. A failure in decoding or encoding is thrown there and reaches the
 * caller through that future.
 */
#include "core/utils/store_image_processing.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPromise>
#include <QRect>
#include <QThreadPool>

#include <cmath>
#include <functional>

namespace glimmerpad::utils {

namespace {

QFuture<ProcessedImage> runOnWorker(QByteArray bytes, std::function<ProcessedImage(const QImage&)> work) {
    auto promise = std::make_shared<QPromise<ProcessedImage>>();
    QFuture<ProcessedImage> future = promise->future();
    promise->start();
    // A private copy: the worker owns its memory and shares nothing with the caller.
    QByteArray copy(bytes.constData(), bytes.size());
    // The lambda shares ownership of the promise, which cannot itself be copied, so the promise
    // outlives this function until the work ends.
    QThreadPool::globalInstance()->start([promise, copy = std::move(copy), work = std::move(work)] {
        try {
            const QImage image = QImage::fromData(copy);
            if (image.isNull()) {
                throw ImageFormatError();
            }
            promise->addResult(work(image));
        } catch (...) {
            // An exception must not leave the pool thread, so it is stored here and rethrown when
            // the caller asks the future for its result.
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

QByteArray encode(const QImage& image, const char* format, int quality) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A negative quality keeps the writer's default for the format.
    if (quality >= 0) {
        writer.setQuality(quality);
    }
    if (!writer.write(image)) {
        throw std::runtime_error("image encoding failed");
    }
    return out;
}

// The result has exactly the asked size, so the crop must already have the target's proportions or
// the picture is stretched.
QImage cropAndScale(const QImage& image, const QRect& crop, int width, int height) {
    return image.copy(crop).scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace

QFuture<ProcessedImage> processStoreCover(const QByteArray& bytes) {
    return runOnWorker(bytes, [](const QImage& image) {
        const int w = image.width();
        const int h = image.height();
        int cropW = w;
        int cropH = static_cast<int>(std::round(w / (16.0 / 9.0)));
        // A 3200 × 900 image would need 1800 rows, so it keeps its full height and is cut to 1600
        // columns, starting at x = 800.
        if (h < cropH) {
            cropH = h;
            cropW = static_cast<int>(std::round(h * 16.0 / 9.0));
        }
        const QRect crop((w - cropW) / 2, (h - cropH) / 2, cropW, cropH);
        return ProcessedImage{encode(cropAndScale(image, crop, 1600, 900).convertToFormat(QImage::Format_RGB32), "jpeg", 85),
                              QStringLiteral("image/jpeg")};
    });
}

QFuture<ProcessedImage> processStoreLogo(const QByteArray& bytes) {
    return runOnWorker(bytes, [](const QImage& image) {
        const int side = std::min(image.width(), image.height());
        const QRect crop((image.width() - side) / 2, (image.height() - side) / 2, side, side);
        return ProcessedImage{encode(cropAndScale(image, crop, 512, 512), "png", -1), QStringLiteral("image/png")};
    });
}

} // namespace glimmerpad::utils
