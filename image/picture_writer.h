#pragma once

#include "image/picture.h"

namespace varirid {

// A picture file written from its rows as they come, top row first, in bands of any
// height; it keeps only what its format needs from one band to the next, never the whole
// picture. The file is written beside its target and put in place by commit(); a writer
// dropped before that leaves nothing behind and keeps the file that was there. The bytes
// do not depend on how the rows are cut into bands.
class PictureWriter {
public:
    virtual ~PictureWriter() = default;

    // How often the writer needs every row: 1, or 2 for GIF, which chooses its palette
    // from the whole picture before it writes the first index.
    virtual int passes() const { return 1; }
    // The next rows, top to bottom; after the last row of a pass, the first one again.
    virtual void addRows(const PictureView& rows) = 0;
    // After the last row of the last pass: completes the file and puts it in place.
    virtual void commit() = 0;
};

// Every pass of `writer` over a picture held whole, then commit().
inline void writeWhole(PictureWriter& writer, const PictureView& picture) {
    requirePixels(picture);
    for (int pass = 0; pass < writer.passes(); ++pass) writer.addRows(picture);
    writer.commit();
}

// Writers are opened with the picture's size; a picture without pixels is refused before
// a file is created.
inline void requireSize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) throw Error(messages::kEmptyPicture);
}

}  // namespace varirid
