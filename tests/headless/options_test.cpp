// varirid-render's command line, read in-process: what each argument sets, and for every
// argument that cannot be taken, the exact line the program prints before its pointer to --help.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <string>
#include <tuple>
#include <vector>

#include "headless/film_plan.h"
#include "headless/options.h"
#include "headless/render_job.h"

namespace varirid {
namespace {

// The result holds pointers into the strings of `arguments`, so it is good only as long as that
// vector lives and is not changed. There is no null pointer after the last entry, as there is in
// the argv of main, so whatever reads it has to go by the count.
std::vector<const char*> argvOf(const std::vector<std::string>& arguments) {
    // Entry 0 stands for the program's own name and is no argument. {"--size", "3x2"} thus becomes
    // three entries, and the count passed on is 3.
    std::vector<const char*> argv{"varirid-render"};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    return argv;
}

// Goes the whole way from arguments to job, so the rules between options are checked too, such as
// --fit needing --bounds. A refusal comes out as the BadArgument that complaint() catches.
RenderJob parse(const std::vector<std::string>& arguments) {
    // The array needs a name of its own: data() below points into it and has to stay valid for the
    // whole call.
    const auto argv = argvOf(arguments);
    return parseArguments(static_cast<int>(argv.size()), argv.data());
}

// Stops at the options as they were read, before they are resolved into a job. A picture's name is
// still plain text here, and a band that was not given is not yet worked out from the width.
Options read(const std::vector<std::string>& arguments) {
    const auto argv = argvOf(arguments);
    return readOptions(static_cast<int>(argv.size()), argv.data());
}

// The options field by field, for a comparison: the bounds and the point in their order.
auto fieldsOf(const Options& o) {
    // Taking the bounds apart into an array gives them an equality from the standard library, so
    // the comparison asks for no operator== on Bounds itself. Two empty optionals are equal, and
    // an empty one never equals a filled one, so bounds set by mistake are noticed as well.
    const auto bounds = o.bounds ? std::optional(std::array{o.bounds->Links, o.bounds->Rechts, o.bounds->Oben,
                                                             o.bounds->Unten})
                                 : std::nullopt;
    const auto zoomTo = o.zoomTo ? std::optional(std::pair{o.zoomTo->x, o.zoomTo->y}) : std::nullopt;
    // The good arguments are judged by this tuple alone: a field added to Options but not here
    // could be read wrongly without any test of that table failing. Numbers are compared exactly,
    // and since a NaN is not equal even to itself, no entry that sets one could pass.
    return std::tuple(o.width, o.height, bounds, o.fit, o.depth, o.param1, o.param2, o.factor, o.autoColour, o.julia,
                      o.computeOnly, o.countsFile, o.coloursFile, o.pictureFile, o.status, o.decimal, o.quiet,
                      o.band, o.threads, o.frames, zoomTo, o.zoomFactor, o.depthEnd, o.frameRange, o.skipExisting,
                      o.fps, o.manifestFile);
}

// The line the program prints for `arguments`, or "" when they are taken.
std::string complaint(const std::vector<std::string>& arguments) {
    // Only BadArgument is turned into text. Another kind of exception passes through to the test
    // framework and is reported as a failure there, not mistaken for a refusal.
    try {
        // The job is dropped, as only the refusal matters here.
        parse(arguments);
    } catch (const BadArgument& bad) {
        const std::string text = badArgumentText(bad);
        // The + 1 keeps the line break in the line, which is why every expected text ends in one.
        // If there were no line break at all, npos + 1 would wrap to 0, the line would be empty
        // and the check below would fail.
        const std::string line = text.substr(0, text.find('\n') + 1);
        // The one line and where to read more: the usage would scroll the line away.
        EXPECT_EQ(text, line + "Try 'varirid-render --help' for more information.\n");
        return line;
    }
    // No entry of kBad expects an empty text, so an argument that is taken by mistake shows up as
    // a mismatch.
    return "";
}

// One command line that has to be refused, with the first line of what is printed. The second
// line, the pointer to --help, is the same for all and is checked in complaint().
struct Bad {
    // Without the program's name, which argvOf() puts in front.
    std::vector<std::string> arguments;
    const char* printed;
};

// Each entry expects exactly one line, so an entry with two faults also fixes which check comes
// first: 70000x1 is too wide for a GIF, yet with --counts naming the same b.gif it is the shared
// file that is reported. Limits are tried one step past what kGood takes: 65536 x 16384 pixels of
// 4 bytes are 2^32 bytes, exactly 4 GiB and already too many, while one row fewer is accepted.
// Changing the order of the checks or the wording of a message means changing entries here.
const Bad kBad[] = {
    // Values that cannot be read.
    {{"--size", "3y2"}, "varirid-render: --size: expected WxH: '3y2'\n"},
    {{"--size", "1x2x3"}, "varirid-render: --size: expected WxH: '1x2x3'\n"},
    {{"--size", "x5"}, "varirid-render: --size: not a 32-bit integer: ''\n"},
    {{"--size", "-1x5"}, "varirid-render: --size: negative size: '-1x5'\n"},
    {{"--size", "0x7fffffffx1"}, "varirid-render: --size: expected WxH: '0x7fffffffx1'\n"},
    {{"--depth", "12x"}, "varirid-render: --depth: not a 32-bit integer: '12x'\n"},
    {{"--depth", ""}, "varirid-render: --depth: not a 32-bit integer: ''\n"},
    {{"--factor", "1.5"}, "varirid-render: --factor: not a 32-bit integer: '1.5'\n"},
    {{"--param1", "abc"}, "varirid-render: --param1: not a number: 'abc'\n"},
    {{"--param2", ""}, "varirid-render: --param2: not a number: ''\n"},
    {{"--param2", "4 "}, "varirid-render: --param2: not a number: '4 '\n"},
    {{"--bounds", "1,2,3"}, "varirid-render: --bounds: expected L,R,O,U: '1,2,3'\n"},
    {{"--bounds", "1,2,3,4,5"}, "varirid-render: --bounds: expected L,R,O,U: '1,2,3,4,5'\n"},
    {{"--bounds", "1,2,,4"}, "varirid-render: --bounds: not a number: ''\n"},
    {{"--decimal", "ab"}, "varirid-render: --decimal: expected one character\n"},
    {{"--decimal", ""}, "varirid-render: --decimal: expected one character\n"},
    {{"-o", "bild.tif"}, "varirid-render: -o: not a .bmp, .jpg, .jpeg, .png or .gif file (nor a film's .mkv or .mp4): 'bild.tif'\n"},
    {{"-o", "bild"}, "varirid-render: -o: not a .bmp, .jpg, .jpeg, .png or .gif file (nor a film's .mkv or .mp4): 'bild'\n"},
    {{"-o", "bild.png.txt"}, "varirid-render: -o: not a .bmp, .jpg, .jpeg, .png or .gif file (nor a film's .mkv or .mp4): 'bild.png.txt'\n"},
    {{"--wobble"}, "varirid-render: unknown argument: '--wobble'\n"},
    {{"--size", "3x2", "3x2"}, "varirid-render: unknown argument: '3x2'\n"},
    {{"--counts"}, "varirid-render: --counts: missing value\n"},
    {{"--size", "3x2", "-o"}, "varirid-render: -o: missing value\n"},
    // The limits of each value: one past them.
    {{"--size", "2147483648x1"}, "varirid-render: --size: not a 32-bit integer: '2147483648'\n"},
    {{"--depth", "2147483648"}, "varirid-render: --depth: not a 32-bit integer: '2147483648'\n"},
    {{"--depth", "-2147483649"}, "varirid-render: --depth: not a 32-bit integer: '-2147483649'\n"},
    {{"--factor", "99999999999999999999"}, "varirid-render: --factor: not a 32-bit integer: '99999999999999999999'\n"},
    {{"--param2", "1e309"}, "varirid-render: --param2: not a number: '1e309'\n"},
    {{"--bounds", "0,1,-1e309,0"}, "varirid-render: --bounds: not a number: '-1e309'\n"},
    {{"--band", "0"}, "varirid-render: --band: expected a number of at least 1\n"},
    {{"--threads", "-2"}, "varirid-render: --threads: expected a number of at least 1\n"},
    {{"--size", "65536x1", "-o", "b.gif"}, "varirid-render: -o: a GIF picture has at most 65535 pixels a side: 65536x1\n"},
    {{"--size", "1x65536", "-o", "b.GIF"}, "varirid-render: -o: a GIF picture has at most 65535 pixels a side: 1x65536\n"},
    {{"--size", "65501x1", "-o", "b.jpg"}, "varirid-render: -o: a JPEG picture has at most 65500 pixels a side: 65501x1\n"},
    {{"--size", "1x65501", "-o", "b.jpeg"}, "varirid-render: -o: a JPEG picture has at most 65500 pixels a side: 1x65501\n"},
    {{"--size", "65536x16384", "-o", "b.bmp"},
     "varirid-render: -o: a BMP file holds at most 4 GiB (width x height x 4 bytes): 65536x16384\n"},
    // Options that exclude each other, in the order they are looked at.
    {{"--fit"}, "varirid-render: --fit: needs --bounds\n"},
    {{"--compute-only", "--colours", "c.bin"}, "varirid-render: --colours: no colours are written with --compute-only\n"},
    {{"-o", "b.png", "--compute-only"}, "varirid-render: -o: no picture is drawn with --compute-only\n"},
    {{"--compute-only", "--fit", "--colours", "c.bin"}, "varirid-render: --fit: needs --bounds\n"},
    {{"--compute-only", "-o", "b.png", "--colours", "c.bin"},
     "varirid-render: --colours: no colours are written with --compute-only\n"},
    {{"--counts", "n.bin", "--colours", "n.bin"}, "varirid-render: --counts and --colours: the same file: 'n.bin'\n"},
    {{"--counts", "-", "--colours", "-"}, "varirid-render: --counts and --colours: the same file: '-'\n"},
    {{"-o", "b.png", "--counts", "b.png"}, "varirid-render: --counts and -o: the same file: 'b.png'\n"},
    {{"--colours", "./b.png", "-o", "././b.png"}, "varirid-render: --colours and -o: the same file: '././b.png'\n"},
    {{"--counts", "not-there/b.bin", "--colours", "./not-there/../not-there/b.bin"},
     "varirid-render: --counts and --colours: the same file: './not-there/../not-there/b.bin'\n"},
    {{"--size", "70000x1", "-o", "b.gif", "--counts", "b.gif"},
     "varirid-render: --counts and -o: the same file: 'b.gif'\n"},
    // The first bad argument is the one named.
    {{"--depth", "x", "--wobble"}, "varirid-render: --depth: not a 32-bit integer: 'x'\n"},
    // A film's values.
    {{"--frames", "0"}, "varirid-render: --frames: expected a number from 1 to 10000000: '0'\n"},
    {{"--frames", "10000001"}, "varirid-render: --frames: expected a number from 1 to 10000000: '10000001'\n"},
    {{"--frames", "2147483647"}, "varirid-render: --frames: expected a number from 1 to 10000000: '2147483647'\n"},
    {{"--fps", "-1"}, "varirid-render: --fps: expected a number of at least 1\n"},
    {{"--zoom-to", "1"}, "varirid-render: --zoom-to: expected X,Y: '1'\n"},
    {{"--zoom-to", "1,y"}, "varirid-render: --zoom-to: not a number: 'y'\n"},
    {{"--zoom-factor", "1"}, "varirid-render: --zoom-factor: expected a number above 1: '1'\n"},
    {{"--zoom-factor", "nan"}, "varirid-render: --zoom-factor: expected a number above 1: 'nan'\n"},
    {{"--zoom-factor", "inf"}, "varirid-render: --zoom-factor: expected a number above 1: 'inf'\n"},
    {{"--frame-range", "3"}, "varirid-render: --frame-range: expected A:B, frames counted from 0, A <= B: '3'\n"},
    {{"--frame-range", "5:4"}, "varirid-render: --frame-range: expected A:B, frames counted from 0, A <= B: '5:4'\n"},
    {{"--frame-range", "-1:4"}, "varirid-render: --frame-range: expected A:B, frames counted from 0, A <= B: '-1:4'\n"},
    {{"--frame-range", "1:x"}, "varirid-render: --frame-range: expected A:B, frames counted from 0, A <= B: '1:x'\n"},
    // A film's options together.
    {{"--zoom-to", "0,0"}, "varirid-render: --zoom-to: needs --frames\n"},
    {{"--skip-existing"}, "varirid-render: --skip-existing: needs --frames\n"},
    {{"--manifest", "f.tsv"}, "varirid-render: --manifest: needs --frames\n"},
    {{"-o", "zoom.mkv"}, "varirid-render: -o: a video is made of a film's frames, with --frames: 'zoom.mkv'\n"},
    {{"--frames", "3", "-o", "f%d.png"}, "varirid-render: --frames: needs --zoom-to\n"},
    {{"--frames", "3", "--zoom-to", "0,0", "-o", "f%d.png"}, "varirid-render: --frames: needs --zoom-factor\n"},
    {{"--frames", "3", "--zoom-to", "0,0", "--zoom-factor", "2"},
     "varirid-render: --frames: needs -o, --manifest or --compute-only\n"},
    {{"--frames", "3", "--zoom-to", "0,0", "--zoom-factor", "2", "-o", "f%d.png", "--counts", "c.bin"},
     "varirid-render: --counts: one picture's output, not a film's\n"},
    {{"--frames", "3", "--zoom-to", "0,0", "--zoom-factor", "2", "--compute-only", "--status"},
     "varirid-render: --status: one picture's output, not a film's\n"},
    {{"--frames", "3", "--zoom-to", "0,0", "--zoom-factor", "2", "-o", "f.png"},
     "varirid-render: -o: a film of several frames needs a frame number such as %05d in the name: 'f.png'\n"},
    {{"--frames", "3", "--zoom-to", "0,0", "--zoom-factor", "2", "-o", "f%s%d.png"},
     "varirid-render: -o: a '%' that starts no frame number such as %05d (write a '%' of the name as '%%'): 'f%s%d.png'\n"},
    {{"--frames", "3", "--zoom-to", "0,0", "--zoom-factor", "2", "-o", "f%d%2d.png"},
     "varirid-render: -o: more than one frame number field: 'f%d%2d.png'\n"},
    {{"--frames", "3", "--zoom-to", "0,0", "--zoom-factor", "2", "-o", "run%d/f.png"},
     "varirid-render: -o: the frame number belongs in the file's name, not in a folder's: 'run%d/f.png'\n"},
    {{"--frames", "3", "--zoom-to", "0,0", "--zoom-factor", "2", "-o", "z.mkv", "--frame-range", "0:1"},
     "varirid-render: --frame-range: a video is made whole, in one run\n"},
    {{"--frames", "3", "--zoom-to", "0,0", "--zoom-factor", "2", "-o", "z.MP4", "--skip-existing"},
     "varirid-render: --skip-existing: a video is made whole, in one run\n"},
    {{"--frames", "3", "--zoom-to", "0,0", "--zoom-factor", "2", "-o", "z.mp4", "--size", "321x240"},
     "varirid-render: -o: an .mp4 video needs an even width and height: 321x240\n"},
    {{"--frames", "3", "--zoom-to", "0,0", "--zoom-factor", "2", "-o", "f%d.png", "--fps", "25"},
     "varirid-render: --fps: only for a video (.mkv, .mp4)\n"},
    {{"--frames", "3", "--zoom-to", "0,0", "--zoom-factor", "2", "-o", "f%d.png", "--frame-range", "3:5"},
     "varirid-render: --frame-range: the film's frames are 0 to 2: '3:5'\n"},
    {{"--frames", "3", "--zoom-to", "0,0", "--zoom-factor", "2", "--compute-only", "--skip-existing"},
     "varirid-render: --skip-existing: needs frames written as pictures (-o)\n"},
    {{"--frames", "1", "--zoom-to", "0,0", "--zoom-factor", "2", "-o", "f.png", "--manifest", "./f.png"},
     "varirid-render: --manifest and -o: the same file: 'f.png'\n"},
    // The list is none of the frames, whatever the spelling of their folder.
    {{"--frames", "3", "--zoom-to", "0,0", "--zoom-factor", "2", "-o", "f%05d.png", "--manifest", "f00000.png"},
     "varirid-render: --manifest and -o: the same file as frame 0: 'f00000.png'\n"},
    {{"--frames", "3", "--zoom-to", "0,0", "--zoom-factor", "2", "-o", "out/f%3d.png", "--manifest", "./out/../out/f  2.png"},
     "varirid-render: --manifest and -o: the same file as frame 2: './out/../out/f  2.png'\n"},
    {{"--frames", "3", "--zoom-to", "0,0", "--zoom-factor", "2", "-o", "./%d.gif", "--manifest", "1.gif"},
     "varirid-render: --manifest and -o: the same file as frame 1: '1.gif'\n"},
    {{"--frames", "3", "--zoom-to", "0,0", "--zoom-factor", "2", "-o", "f%d.gif", "--manifest", "./f1.gif"},
     "varirid-render: --manifest and -o: the same file as frame 1: './f1.gif'\n"},
    {{"--frames", "3", "--zoom-to", "0,0", "--zoom-factor", "2", "--size", "70000x2", "-o", "f%d.gif"},
     "varirid-render: -o: a GIF picture has at most 65535 pixels a side: 70000x2\n"},
};

TEST(RenderToolOptions, BadArgumentsPrintTheirLine) {
    // The check in the loop is an EXPECT, so one wrong message does not hide those of the entries
    // after it.
    for (const Bad& bad : kBad) {
        std::string shown;
        // The quotes make an empty argument or a trailing blank visible in a failure: --param2
        // with "4 " is shown as '--param2' '4 '.
        for (const std::string& a : bad.arguments) shown += " '" + a + "'";
        EXPECT_EQ(complaint(bad.arguments), bad.printed) << shown;
    }
}

// One command line that has to be taken, with its effect written as changes to default options.
// What an entry does not mention is thereby expected to keep its default.
struct Good {
    std::vector<std::string> arguments;
    std::function<void(Options&)> sets;  // what they change of the defaults
};

// Many entries sit on an edge of the number reading. "0x10" as a size is split at its x into 0
// wide and 10 high, not read as hexadecimal 16, whereas --depth does take 0x7fffffff. A number too
// small for a double, 1e-400, becomes 0 and is accepted, while one too large, 1e309, is refused in
// kBad. An option given twice keeps its last value.
const Good kGood[] = {
    {{}, [](Options&) {}},
    {{"--size", "0x10"}, [](Options& o) { o.width = 0; o.height = 10; }},
    {{"--size", "2147483647x0"}, [](Options& o) { o.width = 2147483647; o.height = 0; }},
    {{"--depth", "-2147483648"}, [](Options& o) { o.depth = INT32_MIN; }},
    {{"--depth", "0x7fffffff"}, [](Options& o) { o.depth = INT32_MAX; }},
    {{"--depth", "010"}, [](Options& o) { o.depth = 8; }},  // C notation: octal
    {{"--depth", "5", "--depth", "6"}, [](Options& o) { o.depth = 6; }},
    {{"--factor", "-7"}, [](Options& o) { o.factor = -7; }},
    {{"--param1", "0x1p-1", "--param2", "1e308"}, [](Options& o) { o.param1 = 0.5; o.param2 = 1e308; }},
    {{"--param2", "4.9e-324"}, [](Options& o) { o.param2 = 4.9e-324; }},  // subnormal: a number
    {{"--param2", "1e-400"}, [](Options& o) { o.param2 = 0.0; }},
    {{"--param1", "-inf"}, [](Options& o) { o.param1 = -std::numeric_limits<double>::infinity(); }},
    {{"--bounds", "-0x1p-1,0.25,-1,0.5", "--fit"},
     [](Options& o) { o.bounds = Bounds{.Links = -0.5, .Rechts = 0.25, .Oben = -1, .Unten = 0.5}; o.fit = true; }},
    {{"--auto-colour", "--julia", "--compute-only", "--status", "--quiet"},
     [](Options& o) { o.autoColour = o.julia = o.computeOnly = o.status = o.quiet = true; }},
    {{"--counts", "-", "--colours", "c.bin", "-o", "Bild.JPEG"},
     [](Options& o) { o.countsFile = std::string("-"); o.coloursFile = "c.bin"; o.pictureFile = "Bild.JPEG"; }},
    {{"--compute-only", "--counts", "-"}, [](Options& o) { o.computeOnly = true; o.countsFile = std::string("-"); }},
    {{"--decimal", ","}, [](Options& o) { o.decimal = std::string(","); }},
    {{"--band", "1", "--threads", "2147483647"}, [](Options& o) { o.band = 1; o.threads = INT32_MAX; }},
    // The limits of each format, just held.
    {{"--size", "65535x65535", "-o", "b.gif"}, [](Options& o) { o.width = o.height = 65535; o.pictureFile = "b.gif"; }},
    {{"--size", "65500x65500", "-o", "b.jpg"}, [](Options& o) { o.width = o.height = 65500; o.pictureFile = "b.jpg"; }},
    {{"--size", "65536x16383", "-o", "b.bmp"},
     [](Options& o) { o.width = 65536; o.height = 16383; o.pictureFile = "b.bmp"; }},
    {{"--size", "2147483647x2147483647", "-o", "b.png"},
     [](Options& o) { o.width = o.height = INT32_MAX; o.pictureFile = "b.png"; }},
    // Films.
    {{"--frames", "300", "--zoom-to", "0.75,-0x1p-3", "--zoom-factor", "1.05", "-o", "zoom/f%05d.png",
      "--depth-end", "5000", "--frame-range", "100:199", "--skip-existing"},
     [](Options& o) {
         // With 300 frames the numbers run from 0 to 299, so the range 100:199 below lies inside
         // the film.
         o.frames = 300;
         // -0x1p-3 is -1 times 2 to the power -3, which is -0.125. Both coordinates are exact in
         // binary, as the exact comparison needs.
         o.zoomTo = PlanePoint{0.75, -0.125};
         o.zoomFactor = 1.05;
         // The pattern stays as typed; the number is filled in only when the job names its frames.
         o.pictureFile = "zoom/f%05d.png";
         o.depthEnd = 5000;
         // Both ends belong to the range, so this is a part of 100 frames.
         o.frameRange = std::pair{100, 199};
         o.skipExisting = true;
     }},
    {{"--frames", "1", "--zoom-to", "0,0", "--zoom-factor", "2", "-o", "one.png"},
     [](Options& o) { o.frames = 1; o.zoomTo = PlanePoint{0, 0}; o.zoomFactor = 2; o.pictureFile = "one.png"; }},
    {{"--frames", "2", "--zoom-to", "0,0", "--zoom-factor", "2", "-o", "z.mp4", "--fps", "60", "--manifest", "-"},
     [](Options& o) {
         // A film this short is enough here: what is tried is the set of options that only go with
         // a video or a list.
         o.frames = 2;
         o.zoomTo = PlanePoint{0, 0};
         o.zoomFactor = 2;
         // The size is left at its default of 362x240. Both sides are even, which an .mp4
         // requires; 321x240 is refused in kBad for that reason.
         o.pictureFile = "z.mp4";
         // A frame rate is accepted because the output is a video; the same option with numbered
         // pictures is refused.
         o.fps = 60;
         // Still only text at this stage. That "-" means standard output is decided in the job.
         o.manifestFile = "-";
     }},
    // A list named as a frame would be, but none of this film's frames.
    {{"--frames", "3", "--zoom-to", "0,0", "--zoom-factor", "2", "-o", "f%05d.png", "--manifest", "f00003.png"},
     [](Options& o) {
         o.frames = 3;
         o.zoomTo = PlanePoint{0, 0};
         o.zoomFactor = 2;
         o.pictureFile = "f%05d.png";
         // Three frames are named f00000.png to f00002.png, so this is the first name past the
         // film and collides with nothing.
         o.manifestFile = "f00003.png";
     }},
    {{"--frames", "3", "--zoom-to", "0,0", "--zoom-factor", "2", "-o", "f%05d.png", "--manifest", "a/f00000.png"},
     [](Options& o) {
         o.frames = 3;
         o.zoomTo = PlanePoint{0, 0};
         o.zoomFactor = 2;
         o.pictureFile = "f%05d.png";
         // The name is that of frame 0, but the folder differs, and so it is another file. A check
         // that compared names without their folders would wrongly refuse this.
         o.manifestFile = "a/f00000.png";
     }},
    {{"--frames", "10000000", "--zoom-to", "0,0", "--zoom-factor", "2", "--compute-only"},
     [](Options& o) { o.frames = 10'000'000; o.zoomTo = PlanePoint{0, 0}; o.zoomFactor = 2; o.computeOnly = true; }},
    {{"--frames", "2", "--zoom-to", "0,0", "--zoom-factor", "2", "--compute-only"},
     [](Options& o) { o.frames = 2; o.zoomTo = PlanePoint{0, 0}; o.zoomFactor = 2; o.computeOnly = true; }},
    // --help and --version are no options of a render: they are looked at before.
    {{"--counts", "--help"}, [](Options& o) { o.countsFile = "--help"; }},
};

TEST(RenderToolOptions, GoodArgumentsSetTheirOptions) {
    // A refused entry ends the whole test, because ASSERT_NO_THROW returns from it; the entries
    // after it are then not tried. A wrong value only fails its own entry and the loop goes on.
    for (const Good& good : kGood) {
        std::string shown;
        for (const std::string& a : good.arguments) shown += " '" + a + "'";
        // Made anew for each entry, so that nothing set by one entry is carried over to the next.
        Options expected;
        good.sets(expected);
        // Taken as a whole, and each option read as expected.
        ASSERT_NO_THROW(parse(good.arguments)) << shown;
        // The arguments are read a second time, now only as far as the options. The tuples are
        // compared as a whole, so a failure shows the command line but not which field differs.
        EXPECT_TRUE(fieldsOf(read(good.arguments)) == fieldsOf(expected)) << shown;
    }
}

// Whatever is not standard output is shown as a file, so a third kind of destination would need
// its own word here before the job test could tell it apart.
const char* destinationText(Destination destination) {
    return destination == Destination::StandardOutput ? "stdout" : "file";
}

// The switch has no default case, so compilers that warn about unhandled enumerators can point
// here when a format is added.
const char* formatText(ImageFormat format) {
    switch (format) {
        case ImageFormat::Bmp: return "bmp";
        case ImageFormat::Jpeg: return "jpeg";
        case ImageFormat::Png: return "png";
        case ImageFormat::Gif: return "gif";
    }
    // Reached only with a value that is none of the four above. No expected text contains a "?",
    // so such a format makes the test fail.
    return "?";
}

// What the job decides beyond the options as given, in words: how the view is drawn, each
// output with its kind, format, path and way of writing, and a film's frames and list.
std::string described(const RenderJob& job) {
    const Drawing& d = job.drawing;
    // With neither --bounds nor --fit the job is still expected to say "fit": the default area is
    // fitted to the size. Only bounds given without --fit are drawn as they stand.
    std::string text = d.fit ? "fit" : "as given";
    text += d.drawsPixels ? ", pixels" : ", no pixels";
    // The band is always written out, since the job holds a worked-out number even when --band was
    // not given.
    text += ", band " + std::to_string(d.band);
    // A job without --threads holds 0 here, and leaving that out keeps the expected texts free of
    // it.
    if (d.threads != 0) text += ", threads " + std::to_string(d.threads);
    // Each output adds its words only when it is present. An expected text without "counts"
    // therefore also demands that the job has no such output.
    if (job.counts) text += "; counts " + job.counts->path + " " + destinationText(job.counts->destination);
    if (job.colours) text += "; colours " + job.colours->path + " " + destinationText(job.colours->destination);
    if (job.picture) text += "; picture " + job.picture->path + " " + formatText(job.picture->format);
    // The two streams are told apart because the status text has to move to standard error once an
    // output takes standard output. With no status asked for, neither line adds anything.
    if (job.status == StatusText::StandardOutput) text += "; status stdout";
    if (job.status == StatusText::StandardError) text += "; status stderr";
    if (!job.progressBar) text += "; quiet";
    // `film` names the optional itself. The condition asks whether it holds a value, and the lines
    // inside read that value through it.
    if (const auto& film = job.film) {
        // `last` is itself a frame of the film: ten frames without a range give "0 to 9 of 10". A
        // range reaching past the end is cut to it, so 8:100 gives "8 to 9 of 10".
        text += "; film " + std::to_string(film->first) + " to " + std::to_string(film->last) + " of " +
                std::to_string(film->frames);
        if (film->pictures) {
            // Asking for the name of the last frame tries the pattern and the range together:
            // "out%%/f%03d.bmp" with last frame 9 gives "out%/f009.bmp", with the doubled % turned
            // into one.
            text += ", frames " + film->pictures->names.name(film->last) + " " + formatText(film->pictures->format);
            if (film->pictures->skipExisting) text += " skipping whole ones";
        }
        // Asked separately from the pictures, not as an else, so a job that wrongly held both
        // would show both and match no expected text.
        if (film->video) {
            // Anything but Ffv1 is shown as h264, so a further codec would need a word of its own
            // here.
            text += ", video " + film->video->path + (film->video->codec == VideoCodec::Ffv1 ? " ffv1 " : " h264 ") +
                    std::to_string(film->video->fps) + " fps";
        }
        if (film->manifest) text += ", list " + film->manifest->path + " " + destinationText(film->manifest->destination);
    }
    return text;
}

// What a run is told to do: the arguments resolved once into the job, whose every output
// says where it goes and how.
TEST(RenderToolOptions, ArgumentsResolveIntoTheJob) {
    // Not a complete film by itself: it still needs -o, --manifest or --compute-only, and each
    // film case below adds at least one of them. Ten frames make the last one number 9.
    const std::vector<std::string> film = {"--frames", "10", "--zoom-to", "0,0", "--zoom-factor", "2"};
    const struct {
        std::vector<std::string> arguments;
        bool film;
        // The text described() has to give, word for word. That the band of 362 equals the default
        // width is chance: 131072 / 362 is a little over 362, and the fraction is dropped.
        // Likewise 2097152 / 10000 gives 209, while 131072 / 10000 would be 13 and is raised to
        // 32.
        const char* job;
    } cases[] = {
        // The default size, 362 pixels wide: a band that stays in the cache when no rows are
        // written (2^17 / 362 rows), about 2 million pixels when they are (2^21 / 362).
        {{}, false, "fit, no pixels, band 362"},
        {{"--bounds", "0,1,0,1", "--status", "--quiet"}, false, "as given, no pixels, band 362; status stdout; quiet"},
        {{"--bounds", "0,1,0,1", "--fit", "--threads", "3"}, false, "fit, no pixels, band 362, threads 3"},
        {{"--counts", "c.bin", "-o", "b.PNG", "--status"}, false,
         "fit, pixels, band 5793; counts c.bin file; picture b.PNG png; status stdout"},
        // Standard output by any of its names goes through the program's stream, and the
        // status text out of its way.
        {{"--colours", "c.bin", "--counts", "-", "--status"}, false,
         "fit, no pixels, band 5793; counts - stdout; colours c.bin file; status stderr"},
        // 10000 wide: 2^21 / 10000 rows when they are written, and at least 32 when not.
        {{"--compute-only", "--counts", "c.bin", "--size", "10000x1"}, false,
         "fit, no pixels, band 209; counts c.bin file"},
        {{"--size", "10000x1"}, false, "fit, no pixels, band 32"},
        {{"--size", "0x1", "-o", "b.jpeg", "--band", "7"}, false, "fit, pixels, band 7; picture b.jpeg jpeg"},
        // No width counts as one column.
        {{"--size", "0x1"}, false, "fit, no pixels, band 131072"},
        // Films: frames as pictures have their list beside them unless one is named; a
        // video has one only when asked.
        {{"-o", "f%03d.png"}, true, "fit, pixels, band 5793; film 0 to 9 of 10, frames f009.png png, list frames.tsv file"},
        {{"-o", "out/f%03d.gif", "--frame-range", "4:7"}, true,
         "fit, pixels, band 5793; film 4 to 7 of 10, frames out/f007.gif gif, list out/frames.tsv file"},
        {{"-o", "out%%/f%03d.bmp", "--frame-range", "8:100", "--skip-existing"}, true,
         "fit, pixels, band 5793; film 8 to 9 of 10, frames out%/f009.bmp bmp skipping whole ones, "
         "list out%/frames.tsv file"},
        {{"-o", "out/Zoom.MKV"}, true, "fit, pixels, band 5793; film 0 to 9 of 10, video out/Zoom.MKV ffv1 30 fps"},
        {{"-o", "zoom.mp4", "--manifest", "-", "--fps", "24", "--quiet"}, true,
         "fit, pixels, band 5793; quiet; film 0 to 9 of 10, video zoom.mp4 h264 24 fps, list - stdout"},
        // Only "-" is standard output for the list.
        {{"--compute-only", "--manifest", "/dev/stdout"}, true,
         "fit, no pixels, band 362; film 0 to 9 of 10, list /dev/stdout file"},
        {{"--compute-only"}, true, "fit, no pixels, band 362; film 0 to 9 of 10"},
    };
    for (const auto& c : cases) {
        // A copy, because the case is const and the film's options may have to be put in front.
        std::vector<std::string> arguments = c.arguments;
        if (c.film) arguments.insert(arguments.begin(), film.begin(), film.end());
        std::string shown;
        for (const std::string& a : arguments) shown += " " + a;
        // Declared outside the macro, since a variable declared in the statement given to
        // ASSERT_NO_THROW would be gone when the next line needs it.
        RenderJob job;
        ASSERT_NO_THROW(job = parse(arguments)) << shown;
        EXPECT_EQ(described(job), c.job) << shown;
    }
}

// The values a job draws with and a film zooms by, as given.
TEST(RenderToolOptions, JobKeepsTheGivenValues) {
    // The values of a pair differ, such as 48 and 36, 2.5 and 8, or 300 and 900, so two fields
    // filled the wrong way round are noticed. The fractions are exact in binary, which lets the
    // checks compare doubles for equality.
    const RenderJob job = parse({"--size", "48x36", "--bounds", "-2,1,-1.25,1.5", "--depth", "300", "--param1", "2.5",
                                 "--param2", "8", "--factor", "7", "--auto-colour", "--decimal", ",", "--frames", "5",
                                 "--zoom-to", "0.25,-0.5", "--zoom-factor", "1.5", "--depth-end", "900", "-o",
                                 "f%d.png"});
    const Drawing& d = job.drawing;
    EXPECT_EQ(d.width, 48);
    EXPECT_EQ(d.height, 36);
    // An ASSERT, because the lines after it read through the optional, which is undefined when it
    // is empty.
    ASSERT_TRUE(d.bounds);
    EXPECT_EQ(d.bounds->Links, -2);
    EXPECT_EQ(d.bounds->Rechts, 1);
    // Third and fourth in the argument are Oben and Unten. The smaller value stays in Oben: the
    // two are passed on in the order given, not sorted.
    EXPECT_EQ(d.bounds->Oben, -1.25);
    EXPECT_EQ(d.bounds->Unten, 1.5);
    EXPECT_EQ(d.depth, 300);
    EXPECT_EQ(d.param1, 2.5);
    EXPECT_EQ(d.param2, 8);
    EXPECT_EQ(d.factor, 7);
    EXPECT_TRUE(d.switches.autoColour);
    // --julia is not on this command line, so the switch has to stay off; the counterpart with the
    // option given is near the end of the test.
    EXPECT_FALSE(d.switches.julia);
    EXPECT_EQ(d.decimal, ",");
    // Stops the test before the film is read if the job has none.
    ASSERT_TRUE(job.film);
    EXPECT_EQ(job.film->zoomTo.x, 0.25);
    EXPECT_EQ(job.film->zoomTo.y, -0.5);
    EXPECT_EQ(job.film->zoomFactor, 1.5);
    EXPECT_EQ(job.film->depthEnd, 900);
    EXPECT_TRUE(parse({"--julia"}).drawing.switches.julia);
    // With no bounds given the job leaves them empty instead of filling in the default area, so
    // code that draws from it has to handle the empty case.
    EXPECT_FALSE(parse({}).drawing.bounds);
}

// The usage is made from the option table: the synopsis with each option's value, and the
// help of every option in one column, a longer term set off by two spaces, and its further
// lines under it.
TEST(RenderToolOptions, UsageListsTheTableInItsColumns) {
    const std::string text = usage();
    // Five passages, separated by the commas; neighbouring literals without a comma are joined
    // into one. Help texts begin in column 19, counted from 0: "--bounds L,R,O,U" has 16
    // characters and is followed by one space. "--frame-range A:B" has 17 and would touch its text
    // there, so it gets two spaces and its text starts at column 21.
    const char* const lines[] = {
        "usage: varirid-render [--size WxH] [--bounds L,R,O,U] [--fit] [--depth N] [--param1 X] [--param2 X]\n"
        "                      [--factor N] [--auto-colour] [--julia] [--compute-only]\n"
        "                      [--counts FILE] [--colours FILE] [-o FILE] [--status] [--decimal C]\n"
        "                      [--quiet] [--band N] [--threads N]\n"
        "       varirid-render --frames N --zoom-to X,Y --zoom-factor F [--depth-end N] [--frame-range A:B]\n"
        "                      [--skip-existing] [--fps N] [--manifest FILE] [-o FILE] [picture options]\n"
        "\n"
        "Draws one picture as the window would and writes it, or the numbers behind it; or a zoom film.\n"
        "  --size WxH       picture size in pixels (default 362x240)\n"
        "  --bounds L,R,O,U Links, Rechts, Oben, Unten as given (default: the base area fitted to the size)\n"
        "  --fit            fit the given bounds to the picture's aspect ratio\n",
        "  -o FILE          the picture, as BMP, JPEG, PNG or GIF by the extension of FILE\n"
        "                   (.bmp, .jpg, .jpeg, .png, .gif, in any case)\n"
        "  --status         print the final status text (on standard error when an output goes to\n"
        "                   standard output)\n",
        "  --threads N      threads that count and compress (default: one for each core)\n"
        "A zoom film, each frame the view that --bounds with the frame's bounds draws:\n"
        "  --frames N       the number of frames, at most 10000000; frame 0 is the view above\n",
        "  --fps N          a video's frames a second (default 30)\n",
        "  --frame-range A:B  only frames A to B (counted from 0), for a film made in parts\n"
        "  --skip-existing  leave out frames whose file is there already, whole\n"
        "  --help           print this text and exit\n"
        "  --version        print the version and exit\n"
        "Numbers are in C notation; hexadecimal floats are accepted.\n",
    };
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with the first passage.
    EXPECT_EQ(text.rfind(lines[0], 0), 0u) << text;
    // The passages may stand anywhere in the text, and their order among themselves is not
    // checked; only the first and the last are tied to a place.
    for (const char* line : lines) EXPECT_NE(text.find(line), std::string::npos) << line;
    // The last passage has to end the text. The index is fixed, so a passage appended to the list
    // has to be matched by a new index here.
    EXPECT_EQ(text.substr(text.size() - std::string_view(lines[4]).size()), lines[4]);
}

// The question is answered apart from parsing: an unknown argument before --version does not get
// in the way, and --help counts even where it would be the value of --counts. With both present
// the first one wins. Only the exact spelling counts, so "-help", "--Help" and "--help=1" leave it
// a render.
TEST(RenderToolOptions, HelpAndVersionWinWhereverTheyStand) {
    const struct {
        // Written out with entry 0 instead of going through argvOf(), because one case needs
        // "--help" to stand in the place of the program's name.
        std::vector<const char*> argv;
        Asked asked;
    } cases[] = {
        {{"varirid-render"}, Asked::Render},
        {{"varirid-render", "--size", "3x2"}, Asked::Render},
        {{"varirid-render", "--help"}, Asked::Help},
        {{"varirid-render", "--wobble", "--version"}, Asked::Version},
        {{"varirid-render", "--counts", "--help"}, Asked::Help},
        {{"varirid-render", "--version", "--help"}, Asked::Version},
        {{"varirid-render", "--help", "--version"}, Asked::Help},
        {{"--help"}, Asked::Render},  // the program's own name
        {{"varirid-render", "-help", "--Help", "--help=1"}, Asked::Render},
    };
    for (const auto& c : cases) {
        // A failure names only the last argument of the case, which for an empty command line is
        // the program's name.
        EXPECT_EQ(askedFor(static_cast<int>(c.argv.size()), c.argv.data()), c.asked) << c.argv.back();
    }
}

#ifdef _WIN32
// Windows' names differ in case, its files do not: a list spelt otherwise than the frames,
// in its folder or its name, is still one of them.
TEST(RenderToolOptions, ListInOtherCaseIsAFrameOnWindows) {
    // The frames are Out/F00000.png to Out/F00002.png. The list differs from frame 1 in the case
    // of its folder, its name and its extension, and the message repeats it as it was typed.
    EXPECT_EQ(complaint({"--frames", "3", "--zoom-to", "0,0", "--zoom-factor", "2", "-o", "Out/F%05d.png", "--manifest",
                         "out/f00001.PNG"}),
              "varirid-render: --manifest and -o: the same file as frame 1: 'out/f00001.PNG'\n");
}
#endif

}  // namespace
}  // namespace varirid
