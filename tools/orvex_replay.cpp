// orvex-replay: the tuning tool. Runs recorded frames through the frame functions the window
// calls, with a camera folder's parameters and mask, and reports masses, states and stage times.
#include "frame_buffer.h"
#include "frame_sequence.h"
#include "mass_labelling.h"
#include "parameters.h"
#include "picture_files.h"
#include "resources_archive.h"
#include "sensitivity_mask.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Replays JPEG frames through the analysis functions the window uses and prints counts and stage
// timings. parse checks the arguments and expands each folder into its sorted JPEG files. main
// loads the parameters and sensitivity mask from the archive folder, or the defaults, and then
// handles the frames strictly in order, because each analysis call keeps state from the frames
// before it. load_frame decodes each frame into the global picture buffer. Frames before arm_at go
// to the disarmed analysis and the rest to the armed analysis. After each armed frame, the current
// masses' global arrays are read to write CSV rows and count confirmed frames. Stage times come
// from the frame_stage_done hook, which the analysis calls as each stage ends.
constexpr const char *usage_text =
    "Usage: orvex-replay FRAMES... [--archive DIR] [--arm-at N] [--out DIR] [--csv FILE] "
    "[--quiet]\n"
    "Runs JPEG frames through the analysis the Orvex window runs and prints a summary.\n"
    "FRAMES are JPEG files or folders (their .jpg and .jpeg files, in name order).\n"
    "  --archive DIR  a Resources_Archive folder: its Combo_Box_Parameters.bin and\n"
    "                 Sensitive_Pixels.bin (default: default parameters, all sensitive)\n"
    "  --arm-at N     first armed frame, counted from 1; the ones before teach the background\n"
    "                 (default: frames per second x initial delay, as the window arms itself)\n"
    "  --out DIR      write every frame as shown (marked, overlaid) to DIR/frame_NNNNNN.jpg,\n"
    "                 NNNNNN being its place among the FRAMES\n"
    "  --csv FILE     one row per mass per armed frame: frame, label, first and last row and\n"
    "                 column, pixels, barycentre row and column, tracking value, state\n"
    "                 (rejected-size, rejected-density, rejected-both, candidate, confirmed)\n"
    "  --quiet        no progress line on standard error\n"
    "Exit code 2 for bad arguments or a missing or empty folder; a frame that does not decode\n"
    "is reported and skipped.\n";

// Exits with code 2, the code the usage text gives for bad arguments.
[[noreturn]] void fail(const std::string &message)
{
    std::fprintf(stderr, "orvex-replay: %s (see --help)\n", message.c_str());
    std::exit(2);
}

// An empty arm_at means the arming frame is computed from the loaded parameters in main.
struct Options {
    std::vector<fs::path> frames;
    fs::path archive;
    std::optional<unsigned long> arm_at;
    fs::path out;
    fs::path csv;
    bool quiet = false;
};

// Options and frame paths may be mixed in any order. Any argument of more than one character that
// starts with '-' and is not a known option is an error, so a lone "-" is taken as a path. value()
// rejects a missing or empty next argument.
Options parse(int argc, char **argv)
{
    Options o;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
                fail(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage_text, stdout);
            std::exit(0);
        } else if (arg == "--archive") {
            o.archive = value();
        } else if (arg == "--out") {
            o.out = value();
        } else if (arg == "--csv") {
            o.csv = value();
        } else if (arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "--arm-at") {
            const std::string text = value();
            char *end = nullptr;
            errno = 0;
            const unsigned long n = std::strtoul(text.c_str(), &end, 10);
            // strtoul would turn "-1" into a huge value, so a leading '-' is refused. 0 is refused
            // because frames are counted from 1.
            if (text.empty() || text[0] == '-' || *end != '\0' || errno != 0 || n == 0)
                fail("--arm-at needs a frame number from 1: " + text);
            o.arm_at = n;
        } else if (arg.size() > 1 && arg[0] == '-') {
            fail("unknown option " + arg);
        } else {
            inputs.push_back(arg);
        }
    }
    if (inputs.empty())
        fail("no frames given");
    // The archive folder is checked before the frame inputs are expanded.
    if (!o.archive.empty() && !fs::is_directory(o.archive))
        fail("no such folder: " + o.archive.string());

    // A folder stands for its JPEG files in name order.
    for (const std::string &input : inputs) {
        std::error_code error;
        // A folder adds its regular .jpg and .jpeg files (any case) in name order, in the order
        // the inputs were given. An unreadable or empty folder is fatal. An existing non-folder
        // path is taken as it is, whatever its extension.
        if (fs::is_directory(input, error)) {
            std::vector<fs::path> files;
            for (const auto &entry : fs::directory_iterator(input, error)) {
                std::string ext = entry.path().extension().string();
                std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
                if ((ext == ".jpg" || ext == ".jpeg") && entry.is_regular_file())
                    files.push_back(entry.path());
            }
            if (error)
                fail("cannot read folder " + input + ": " + error.message());
            if (files.empty())
                fail("no .jpg or .jpeg files in " + input);
            std::sort(files.begin(), files.end());
            o.frames.insert(o.frames.end(), files.begin(), files.end());
        } else if (fs::exists(input, error)) {
            o.frames.emplace_back(input);
        } else {
            fail("no such file or folder: " + input);
        }
    }
    return o;
}

// The picture goes into the frame buffer exactly as the camera's answer does in the window.
bool load_frame(const fs::path &path)
{
    // Reads the whole file and decodes it into matrice_rgb_24bpp_originale. altezza and larghezza
    // are updated only after a successful decode.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    uint32_t rows = 0, columns = 0;
    if (!decode_picture(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(),
                        matrice_rgb_24bpp_originale, rows, columns))
        return false;
    altezza = rows;
    larghezza = columns;
    return true;
}

// The three rejection values are checked first. Any other value is a count of consecutive
// trackings, and a count at or above tracciamenti_consecutivi_validanti is reported as confirmed.
const char *state_of(uint32_t tracking)
{
    switch (tracking) {
    case rejected_size:
        return "rejected-size";
    case rejected_density:
        return "rejected-density";
    case rejected_size_and_density:
        return "rejected-both";
    default:
        return tracking >= tracciamenti_consecutivi_validanti ? "confirmed" : "candidate";
    }
}

// Quotes only text that holds a comma, a quote, CR or LF, and doubles inner quotes, so a"b becomes
// "a""b". Only the frame path goes through this; the numeric fields never need it.
std::string csv_field(const std::string &text)
{
    if (text.find_first_of(",\"\n\r") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + '"';
}

// Stage times of the armed frames, in milliseconds, taken through the frame functions' hook.
const char *const stage_names[frame_stage_count] = {
    "smoothing", "smoothing, intruding", "labelling and merging", "geometry and filter",
    "tracking",  "background",           "latest image",          "marking and overlay"};
// One list per stage index, with one entry for each hook call on armed frames.
std::vector<double> stage_times[frame_stage_count];
// Reset to the analysis start before each frame and moved forward by each hook call.
Clock::time_point stage_start;

// Each time runs from the previous stage's end (or the analysis start) until now, so any work
// between two hooks is counted in the later stage.
void on_stage_done(FrameStage stage)
{
    const Clock::time_point now = Clock::now();
    stage_times[int(stage)].push_back(
        std::chrono::duration<double, std::milli>(now - stage_start).count());
    stage_start = now;
}

// Takes the list by value, so sorting leaves stage_times as it was. With an even count the median
// averages the middle two values: {1, 2, 3, 4} gives 2.5. The largest value is the last one after
// sorting.
void print_times(const char *name, std::vector<double> times)
{
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    const double median = n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    std::printf("  %-24s %10.2f %10.2f\n", name, median, times.back());
}

double since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = parse(argc, argv);

    // The camera folder's files, named as the window names them; missing files give the
    // defaults and an all-sensitive mask, as at the window's start-up.
    if (options.archive.empty())
        use_default_parameters();
    else
        Lettura_Dei_Parametri((options.archive / fs::path(parameter_file_path).filename()).c_str());
    // Only the file name of the window's mask path is kept, joined to the archive folder, just as
    // for the parameters file.
    const fs::path mask = options.archive.empty()
                              ? fs::path("/nonexistent")
                              : options.archive / fs::path(sensitive_pixels_path).filename();
    read_sensitivity_mask(mask.c_str(), matrice_grayscale_dei_pixel_sensibili_8bpp);
    // The window arms itself on the timer's tick number fps x initial delay, counted from 1.
    const unsigned long arm_at = options.arm_at.value_or(
        static_cast<unsigned long>(frames_per_secondo) * attivazione_iniziale);

    // A failure to create the folder is caught by the is_directory check that follows, not by the
    // error code.
    if (!options.out.empty()) {
        std::error_code error;
        fs::create_directories(options.out, error);
        if (!fs::is_directory(options.out))
            fail("cannot make the folder " + options.out.string());
    }
    std::ofstream csv;
    if (!options.csv.empty()) {
        csv.open(options.csv, std::ios::binary | std::ios::trunc);
        if (!csv)
            fail("cannot write " + options.csv.string());
        // The frame column holds the quoted file path, not the frame's number.
        csv << "frame,label,first_row,last_row,first_column,last_column,pixels,"
               "barycentre_row,barycentre_column,tracking,state\n";
    }
    // The progress line is shown only when stderr is a terminal, so redirected output gets no
    // carriage-return lines.
    const bool progress = !options.quiet && ::isatty(STDERR_FILENO) == 1;

    const size_t n = options.frames.size();
    size_t decoded = 0, armed_frames = 0, confirmed_frames = 0, skipped = 0;
    std::string first_confirmed;
    size_t first_confirmed_index = 0;
    std::vector<double> decode_times, armed_totals;
    bool armed = false;
    for (size_t k = 0; k < n; ++k) {
        const fs::path &frame = options.frames[k];
        if (progress)
            std::fprintf(stderr, "\rframe %zu of %zu", k + 1, n);

        // The decode time includes reading the file.
        const Clock::time_point start = Clock::now();
        // A skipped frame still uses up its place k, so arm_at counts positions among all FRAMES,
        // including frames that do not decode.
        if (!load_frame(frame)) {
            std::fprintf(stderr, "%sorvex-replay: %s does not decode, skipped\n",
                         progress ? "\n" : "", frame.c_str());
            ++skipped;
            continue;
        }
        decode_times.push_back(since(start));
        ++decoded;

        // The frame's place in the run stands for the timer tick that would have fetched it.
        if (!armed && k + 1 >= arm_at && arm_at != 0) {
            armed = true;
            enumerazione_delle_masse_intruse_archivio = 0; // arming forgets the tracked masses
        }
        const Clock::time_point analysis_start = Clock::now();
        stage_start = analysis_start;
        // The hook is cleared for disarmed frames, so the stage lists hold armed frames only.
        frame_stage_done = armed ? on_stage_done : nullptr; // the armed frames' stages only
        if (armed) {
            analyse_armed_frame(nullptr);
            armed_totals.push_back(since(analysis_start));
        } else {
            analyse_disarmed_frame();
        }

        if (armed) {
            ++armed_frames;
            bool confirmed = false;
            // Masses are numbered from 1 up to the current count. A frame counts once, however
            // many of its masses are confirmed.
            for (unsigned m = 1; m <= enumerazione_delle_masse_intruse_corrente; ++m) {
                const uint32_t t = tracciamento_della_massa_intrusa_corrente[m];
                confirmed |=
                    t >= tracciamenti_consecutivi_validanti && t < rejected_size_and_density;
                if (!csv.is_open())
                    continue;
                char row[256];
                std::snprintf(row, sizeof row, ",%u,%u,%u,%u,%u,%u,%.3f,%.3f,%u,%s\n", m,
                              riga_minima_della_massa_intrusa_corrente[m],
                              riga_massima_della_massa_intrusa_corrente[m],
                              colonna_minima_della_massa_intrusa_corrente[m],
                              colonna_massima_della_massa_intrusa_corrente[m],
                              estensione_della_massa_intrusa_corrente[m],
                              riga_del_baricentro_della_massa_intrusa_corrente[m],
                              colonna_del_baricentro_della_massa_intrusa_corrente[m], t,
                              state_of(t));
                csv << csv_field(frame.string()) << row;
            }
            // confirmed_frames++ == 0 is true only for the first confirmed frame, which records
            // its path and its 1-based position.
            if (confirmed && confirmed_frames++ == 0) {
                first_confirmed = frame.string();
                first_confirmed_index = k + 1;
            }
        }

        if (!options.out.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "frame_%06zu.jpg", k + 1);
            // Writes the buffer after the analysis, so the picture carries the marks and overlay
            // drawn during it. Skipped frames get no file, which leaves gaps in the numbering.
            if (!Scrittura_Immagine_JPG((options.out / name).c_str(), matrice_rgb_24bpp_originale))
                fail("cannot write " + (options.out / name).string());
        }
    }
    frame_stage_done = nullptr;
    if (progress)
        std::fputc('\n', stderr);
    // Flushing and then testing the stream makes a write failure during the run exit with code 2
    // after all rows have been written.
    if (csv.is_open()) {
        csv.flush();
        if (!csv)
            fail("cannot write " + options.csv.string());
    }

    std::printf("frames %zu (%zu decoded, %zu skipped), armed from frame %lu: %zu armed\n", n,
                decoded, skipped, arm_at, armed_frames);
    if (confirmed_frames == 0)
        std::printf("frames with a confirmed mass: 0\n");
    else
        std::printf("frames with a confirmed mass: %zu, the first: frame %zu, %s\n",
                    confirmed_frames, first_confirmed_index, first_confirmed.c_str());
    std::printf("milliseconds per frame   %10s %10s\n", "median", "largest");
    print_times("decode", decode_times);
    // A stage with no recorded times, for example when no frame was armed, prints no line.
    for (int s = 0; s < frame_stage_count; ++s)
        print_times(stage_names[s], stage_times[s]);
    print_times("whole armed analysis", armed_totals);
    return 0;
}
