#include "image/gif_writer.h"

#include <gif_lib.h>

#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "image/error_diffusion.h"
#include "image/octree_palette.h"
#include "files/safe_file.h"
#include "image/image_format.h"

namespace varirid {

namespace {

// What giflib's write callback reaches through UserData. giflib is C, so a failed write
// is kept here as an exception and raised once giflib has returned its error.
struct Output {
    SafeFile* file;
    std::exception_ptr failure;
};

int writeToFile(GifFileType* gif, const GifByteType* data, int size) {
    auto& output = *static_cast<Output*>(gif->UserData);
    try {
        output.file->write(data, static_cast<std::size_t>(size));
        return size;
    } catch (...) {
        output.failure = std::current_exception();
        return 0;
    }
}

// Owns giflib's handle, so that every way out of the writer frees it.
class GifHandle {
public:
    explicit GifHandle(Output& output) {
        int error = 0;
        gif_ = EGifOpen(&output, writeToFile, &error);
        if (!gif_) throw std::bad_alloc();
    }
    ~GifHandle() {
        if (gif_) EGifCloseFile(gif_, nullptr);
    }
    GifHandle(const GifHandle&) = delete;
    GifHandle& operator=(const GifHandle&) = delete;

    GifFileType* get() const { return gif_; }
    // Writes the trailer and frees the handle; false when that failed.
    bool close() {
        GifFileType* gif = gif_;
        gif_ = nullptr;
        return EGifCloseFile(gif, nullptr) == GIF_OK;
    }

private:
    GifFileType* gif_ = nullptr;
};

class ColourTable {
public:
    explicit ColourTable(const std::vector<Pixel>& palette) {
        int size = 2;
        while (size < static_cast<int>(palette.size())) size *= 2;
        map_ = GifMakeMapObject(size, nullptr);
        if (!map_) throw std::bad_alloc();
        for (int i = 0; i < size; ++i) {
            const Pixel p = i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : 0;
            map_->Colors[i] = {static_cast<GifByteType>(redOf(p)), static_cast<GifByteType>(greenOf(p)),
                               static_cast<GifByteType>(blueOf(p))};
        }
    }
    ~ColourTable() { GifFreeMapObject(map_); }
    ColourTable(const ColourTable&) = delete;
    ColourTable& operator=(const ColourTable&) = delete;

    const ColorMapObject* get() const { return map_; }

private:
    ColorMapObject* map_;
};

[[noreturn]] void raise(const Output& output, int gifError) {
    if (output.failure) std::rethrow_exception(output.failure);
    throw Error(messages::gifFailed(GifErrorString(gifError)));
}

// The first pass counts the colours; the second maps every row onto the palette and
// hands it to giflib. The file is created at the start, so that a name that cannot be
// written fails before the picture is drawn.
class GifWriter : public PictureWriter {
public:
    GifWriter(int32_t width, int32_t height, const std::string& path)
        : width_(checkedWidth(width, height)), height_(height), file_(path),
          counter_(std::make_unique<OctreeCounter>()) {}

    int passes() const override { return 2; }

    void addRows(const PictureView& rows) override {
        if (counter_) {
            counter_->addRows(rows);
            rowsDone_ += rows.height;
            if (rowsDone_ == height_) startImage();
            return;
        }
        for (int32_t y = 0; y < rows.height; ++y) {
            diffusion_->mapRow(rows.row(y), indices_.data());
            if (EGifPutLine(gif_->get(), indices_.data(), width_) != GIF_OK) raise(output_, gif_->get()->Error);
        }
    }

    void commit() override {
        // giflib does not check the write of the trailer, so the kept failure is looked at too.
        if (!gif_->close() || output_.failure) raise(output_, E_GIF_ERR_CLOSE_FAILED);
        file_.commit();
    }

private:
    static int32_t checkedWidth(int32_t width, int32_t height) {
        requireSize(width, height);
        if (!gifHolds(width, height)) throw Error(messages::tooLargeForGif(kGifMaxSide));
        return width;
    }

    void startImage() {
        const std::vector<Pixel> palette = counter_->palette();
        counter_.reset();
        const ColourTable table(palette);
        diffusion_ = std::make_unique<ErrorDiffusion>(palette, width_);
        indices_.resize(static_cast<std::size_t>(width_));
        gif_ = std::make_unique<GifHandle>(output_);
        GifFileType* gif = gif_->get();
        EGifSetGifVersion(gif, false);
        // The colour resolution field says 8 bits per primary colour.
        if (EGifPutScreenDesc(gif, width_, height_, 8, 0, nullptr) != GIF_OK) raise(output_, gif->Error);
        if (EGifPutImageDesc(gif, 0, 0, width_, height_, false, table.get()) != GIF_OK) raise(output_, gif->Error);
    }

    int32_t width_;
    int32_t height_;
    SafeFile file_;
    Output output_{&file_, nullptr};
    std::unique_ptr<OctreeCounter> counter_;  // during the first pass
    int32_t rowsDone_ = 0;
    std::unique_ptr<ErrorDiffusion> diffusion_;
    std::vector<GifPixelType> indices_;
    std::unique_ptr<GifHandle> gif_;
};

}  // namespace

bool gifHolds(int32_t width, int32_t height) { return width <= kGifMaxSide && height <= kGifMaxSide; }

std::unique_ptr<PictureWriter> openGifWriter(int32_t width, int32_t height, const std::string& path) {
    return std::make_unique<GifWriter>(width, height, path);
}

}  // namespace varirid
