#include "image/jpeg_writer.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <exception>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "files/safe_file.h"
#include "image/image_format.h"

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

// Each step that calls into libjpeg has its own setjmp, and none holds a C++ object that
// would need a destructor when libjpeg jumps back.
bool start(JpegJob& job, int32_t width, int32_t height) {
    if (setjmp(job.jump)) return false;
    jpeg_compress_struct& cinfo = job.cinfo;
    jpeg_create_compress(&cinfo);
    job.destination.init_destination = startOutput;
    job.destination.empty_output_buffer = outputBufferFull;
    job.destination.term_destination = endOutput;
    cinfo.dest = &job.destination;

    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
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
    return true;
}

bool writeRow(JpegJob& job, JSAMPLE* row) {
    if (setjmp(job.jump)) return false;
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&job.cinfo, rows, 1);
    return true;
}

bool finish(JpegJob& job) {
    if (setjmp(job.jump)) return false;
    jpeg_finish_compress(&job.cinfo);
    return true;
}

// Frees libjpeg's part of the job with the job, whatever step it got to.
struct JobDeleter {
    void operator()(JpegJob* job) const {
        jpeg_destroy_compress(&job->cinfo);
        delete job;
    }
};

class JpegWriter : public PictureWriter {
public:
    JpegWriter(int32_t width, int32_t height, const std::string& path)
        : width_(checkedWidth(width, height)), file_(path), job_(new JpegJob()) {
        row_.resize(3 * static_cast<std::size_t>(width));
        job_->file = &file_;
        job_->cinfo.err = jpeg_std_error(&job_->errors);
        job_->errors.error_exit = failJob;
        job_->errors.output_message = ignoreMessage;
        job_->cinfo.client_data = job_.get();
        if (!start(*job_, width, height)) fail();
    }
    void addRows(const PictureView& rows) override {
        for (int32_t y = 0; y < rows.height; ++y) {
            const Pixel* pixels = rows.row(y);
            JSAMPLE* out = row_.data();
            for (int32_t x = 0; x < width_; ++x) {
                *out++ = static_cast<JSAMPLE>(redOf(pixels[x]));
                *out++ = static_cast<JSAMPLE>(greenOf(pixels[x]));
                *out++ = static_cast<JSAMPLE>(blueOf(pixels[x]));
            }
            if (!writeRow(*job_, row_.data())) fail();
        }
    }

    void commit() override {
        if (!finish(*job_)) fail();
        file_.commit();
    }

private:
    static int32_t checkedWidth(int32_t width, int32_t height) {
        requireSize(width, height);
        if (!jpegHolds(width, height)) throw Error(messages::tooLargeForJpeg(kJpegMaxSide));
        return width;
    }

    [[noreturn]] void fail() {
        if (job_->writeFailure) std::rethrow_exception(job_->writeFailure);
        throw Error(messages::jpegFailed(job_->message));
    }

    int32_t width_;
    SafeFile file_;
    std::unique_ptr<JpegJob, JobDeleter> job_;
    std::vector<JSAMPLE> row_;
};

}  // namespace

bool jpegHolds(int32_t width, int32_t height) { return width <= kJpegMaxSide && height <= kJpegMaxSide; }

std::unique_ptr<PictureWriter> openJpegWriter(int32_t width, int32_t height, const std::string& path) {
    return std::make_unique<JpegWriter>(width, height, path);
}

}  // namespace varirid
