#include "gif_writer.h"

#include <gif_lib.h>

#include <exception>
#include <new>
#include <vector>

#include "error_diffusion.h"
#include "octree_palette.h"
#include "safe_file.h"

namespace varirid {

namespace {

constexpr int32_t kMaxSide = 65535;  // the format keeps sizes in 16 bits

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

}  // namespace

void writeGif(const PictureView& picture, const std::string& path) {
    requirePixels(picture);
    if (picture.width > kMaxSide || picture.height > kMaxSide) throw Error(messages::kTooLargeForGif);

    const std::vector<Pixel> palette = octreePalette(picture);
    const ColourTable table(palette);
    ErrorDiffusion diffusion(palette, picture.width);
    std::vector<GifPixelType> indices(static_cast<std::size_t>(picture.width));

    SafeFile file(path);
    Output output{&file, nullptr};
    GifHandle gif(output);
    EGifSetGifVersion(gif.get(), false);
    // The colour resolution field says 8 bits per primary colour.
    if (EGifPutScreenDesc(gif.get(), picture.width, picture.height, 8, 0, nullptr) != GIF_OK) {
        raise(output, gif.get()->Error);
    }
    if (EGifPutImageDesc(gif.get(), 0, 0, picture.width, picture.height, false, table.get()) != GIF_OK) {
        raise(output, gif.get()->Error);
    }
    for (int32_t y = 0; y < picture.height; ++y) {
        diffusion.mapRow(picture.row(y), indices.data());
        if (EGifPutLine(gif.get(), indices.data(), picture.width) != GIF_OK) raise(output, gif.get()->Error);
    }
    // giflib does not check the write of the trailer, so the kept failure is looked at too.
    if (!gif.close() || output.failure) raise(output, E_GIF_ERR_CLOSE_FAILED);
    file.commit();
}

}  // namespace varirid
