// varirid-render's command line, read in-process: what each argument sets, and for every
// argument that cannot be taken, the exact line the program prints before its usage.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "options.h"

namespace varirid {
namespace {

Options parse(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv{"varirid-render"};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    return parseArguments(static_cast<int>(argv.size()), argv.data());
}

// The line the program prints for `arguments`, or "" when they are taken.
std::string complaint(const std::vector<std::string>& arguments) {
    try {
        parse(arguments);
    } catch (const BadArgument& bad) {
        const std::string text = badArgumentText(bad);
        const std::string line = text.substr(0, text.find('\n') + 1);
        EXPECT_EQ(text, line + usage());
        return line;
    }
    return "";
}

struct Bad {
    std::vector<std::string> arguments;
    const char* printed;
};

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
    {{"-o", "bild.tif"}, "varirid-render: -o: not a .bmp, .jpg, .jpeg, .png or .gif file: 'bild.tif'\n"},
    {{"-o", "bild"}, "varirid-render: -o: not a .bmp, .jpg, .jpeg, .png or .gif file: 'bild'\n"},
    {{"-o", "bild.png.txt"}, "varirid-render: -o: not a .bmp, .jpg, .jpeg, .png or .gif file: 'bild.png.txt'\n"},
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
    {{"--size", "70000x1", "-o", "b.gif", "--counts", "b.gif"},
     "varirid-render: --counts and -o: the same file: 'b.gif'\n"},
    // The first bad argument is the one named.
    {{"--depth", "x", "--wobble"}, "varirid-render: --depth: not a 32-bit integer: 'x'\n"},
};

TEST(RenderToolOptions, BadArgumentsPrintTheirLine) {
    for (const Bad& bad : kBad) {
        std::string shown;
        for (const std::string& a : bad.arguments) shown += " '" + a + "'";
        EXPECT_EQ(complaint(bad.arguments), bad.printed) << shown;
    }
}

struct Good {
    std::vector<std::string> arguments;
    std::function<void(Options&)> sets;  // what they change of the defaults
};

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
    {{"--bounds", "-0x1p-1,0,0,0.5", "--fit"},
     [](Options& o) { o.bounds = std::vector<double>{-0.5, 0, 0, 0.5}; o.fit = true; }},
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
    // --help and --version are no options of a render: they are looked at before.
    {{"--counts", "--help"}, [](Options& o) { o.countsFile = "--help"; }},
};

TEST(RenderToolOptions, GoodArgumentsSetTheirOptions) {
    for (const Good& good : kGood) {
        std::string shown;
        for (const std::string& a : good.arguments) shown += " '" + a + "'";
        Options expected;
        good.sets(expected);
        Options parsed;
        ASSERT_NO_THROW(parsed = parse(good.arguments)) << shown;
        EXPECT_TRUE(parsed == expected) << shown;
    }
}

TEST(RenderToolOptions, HelpAndVersionWinWhereverTheyStand) {
    const struct {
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
        EXPECT_EQ(askedFor(static_cast<int>(c.argv.size()), c.argv.data()), c.asked) << c.argv.back();
    }
}

}  // namespace
}  // namespace varirid
