#include "jpeg_writer.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <exception>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "safe_file.h"

namespace varirid {

namespace {

constexpr int kQuality = 90;

// Everything libjpeg's callbacks reach through client_data. libjpeg is C, so an error
// inside it comes back by longjmp to compress(), which holds no C++ object that would
// need a destructor; a failed write keeps its exception here to be raised afterwards.
struct JpegJob {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    jpeg_destination_mgr destination;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    SafeFile* file;
    std::exception_ptr writeFailure;
    JOCTET buffer[16384];
};

JpegJob& jobOf(j_common_ptr cinfo) { return *static_cast<JpegJob*>(cinfo->client_data); }

[[noreturn]] void failJob(j_common_ptr cinfo) {
    JpegJob& job = jobOf(cinfo);
    (*cinfo->err->format_message)(cinfo, job.message);
    std::longjmp(job.jump, 1);
}

// libjpeg's warnings would go to standard error; the writer prints nothing.
void ignoreMessage(j_common_ptr) {}

void writeOut(j_compress_ptr cinfo, std::size_t size) {
    JpegJob& job = jobOf(reinterpret_cast<j_common_ptr>(cinfo));
    bool written = true;
    try {
        job.file->write(job.buffer, size);
    } catch (...) {
        job.writeFailure = std::current_exception();
        written = false;
    }
    if (!written) std::longjmp(job.jump, 1);
    job.destination.next_output_byte = job.buffer;
    job.destination.free_in_buffer = sizeof job.buffer;
}

void startOutput(j_compress_ptr cinfo) {
    JpegJob& job = jobOf(reinterpret_cast<j_common_ptr>(cinfo));
    job.destination.next_output_byte = job.buffer;
    job.destination.free_in_buffer = sizeof job.buffer;
}

// libjpeg calls this with the whole buffer full, whatever free_in_buffer says.
boolean outputBufferFull(j_compress_ptr cinfo) {
    writeOut(cinfo, sizeof jobOf(reinterpret_cast<j_common_ptr>(cinfo)).buffer);
    return TRUE;
}

void endOutput(j_compress_ptr cinfo) {
    JpegJob& job = jobOf(reinterpret_cast<j_common_ptr>(cinfo));
    writeOut(cinfo, sizeof job.buffer - job.destination.free_in_buffer);
}

bool compress(JpegJob& job, const PictureView& picture, JSAMPLE* row) {
    if (setjmp(job.jump)) return false;
    jpeg_compress_struct& cinfo = job.cinfo;
    jpeg_create_compress(&cinfo);
    job.destination.init_destination = startOutput;
    job.destination.empty_output_buffer = outputBufferFull;
    job.destination.term_destination = endOutput;
    cinfo.dest = &job.destination;

    cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kQuality, TRUE);
    cinfo.dct_method = JDCT_FLOAT;
    // These are libjpeg's defaults already; they are stated because the file's header
    // must hold exactly them.
    cinfo.write_JFIF_header = TRUE;
    cinfo.JFIF_major_version = 1;
    cinfo.JFIF_minor_version = 1;
    cinfo.density_unit = 0;
    cinfo.X_density = 1;
    cinfo.Y_density = 1;
    cinfo.optimize_coding = FALSE;
    cinfo.restart_interval = 0;
    cinfo.restart_in_rows = 0;

    jpeg_start_compress(&cinfo, TRUE);
    JSAMPROW rows[1] = {row};
    for (int32_t y = 0; y < picture.height; ++y) {
        const Pixel* pixels = picture.row(y);
        JSAMPLE* out = row;
        for (int32_t x = 0; x < picture.width; ++x) {
            *out++ = static_cast<JSAMPLE>(redOf(pixels[x]));
            *out++ = static_cast<JSAMPLE>(greenOf(pixels[x]));
            *out++ = static_cast<JSAMPLE>(blueOf(pixels[x]));
        }
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

}  // namespace

void writeJpeg(const PictureView& picture, const std::string& path) {
    requirePixels(picture);
    SafeFile file(path);
    std::vector<JSAMPLE> row(3 * static_cast<std::size_t>(picture.width));

    auto job = std::make_unique<JpegJob>();
    job->file = &file;
    job->cinfo.err = jpeg_std_error(&job->errors);
    job->errors.error_exit = failJob;
    job->errors.output_message = ignoreMessage;
    job->cinfo.client_data = job.get();
    const bool done = compress(*job, picture, row.data());
    jpeg_destroy_compress(&job->cinfo);
    if (!done) {
        if (job->writeFailure) std::rethrow_exception(job->writeFailure);
        throw Error(messages::jpegFailed(job->message));
    }
    file.commit();
}

}  // namespace varirid
