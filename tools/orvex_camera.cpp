// orvex-camera: a demo network camera on 127.0.0.1 serving GET /snapshot.jpg, either a synthetic
// scene (still wall and pavement, a person walking across now and then) or the JPEGs of a folder.
#include <httplib.h>
#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <unistd.h>

namespace {

constexpr const char *usage_text =
    "Usage: orvex-camera [options]\n"
    "Serves http://127.0.0.1:PORT/snapshot.jpg, a JPEG snapshot per request.\n"
    "\n"
    "  --port N             listening port on 127.0.0.1 (default 8554; 0 picks a free one)\n"
    "  --size WxH           size of the synthetic scene (default 640x480)\n"
    "  --user U --password P  require these HTTP Basic credentials (401 otherwise)\n"
    "  --folder DIR         serve the .jpg files of DIR in name order, one per request, in turn\n"
    "  --status CODE        answer every request with this HTTP status and no picture\n"
    "  --time SECONDS       freeze the scene clock at this moment (repeatable pictures)\n"
    "  --save DIR           serve nothing: write the scene's frames into DIR as\n"
    "                       frame_0001.jpg, ..., from --time on (default 0), and end\n"
    "  --frames N           how many frames --save writes (default 60)\n"
    "  --rate R             frames per second of the scene's clock for --save (default 5)\n"
    "  --help               show this text\n"
    "\n"
    "The scene: a person walks across for about 30 s, first 3 s after start, then after\n"
    "pauses of 6 s, at no more than 12 pixels a second, under a slowly changing light.\n";

// Scene timing, in seconds of the camera's clock.
constexpr double first_walk_at = 3.0;
// One walk lasts 30 s and is followed by 6 s with nobody, so walks repeat every 36 s after the
// first start: walking from 3 to 33 s, empty from 33 to 39 s, the next walk from 39 to 69 s.
constexpr double walk_duration = 30.0;
constexpr double pause_between_walks = 6.0;
// At 12 px/s a 30 s walk covers 360 px, centred in a 640-wide frame, so the person's centre runs
// from x = 140 to x = 500.
constexpr double walk_speed = 12.0; // pixels/s at 640 wide; the detector links <= 30 px/frame
constexpr double brightness_period = 90.0; // one slow swing of the global light
constexpr double brightness_swing = 0.12;  // +-12 %
// The noise takes one of the 7 values from -3 to +3.
constexpr int noise_amplitude = 3;         // grey levels of sensor noise, either way

// These defaults match the usage text. A status of 0 means normal serving, an empty folder or save
// string means the option is unused, and an empty frozen_time means the live clock is used.
struct Options {
    int port = 8554;
    int width = 640;
    int height = 480;
    std::string user;
    std::string password;
    // Set only when both --user and --password were given; parse_options rejects one without the
    // other.
    bool credentials = false;
    std::string folder;
    int status = 0;
    std::optional<double> frozen_time;
    std::string save;
    int frames = 60;
    int rate = 5;
};

// Prints the message and the usage text to stderr, then exits with code 2, so callers never
// continue after it.
[[noreturn]] void fail_usage(const std::string &message)
{
    std::fprintf(stderr, "orvex-camera: %s\n\n%s", message.c_str(), usage_text);
    std::exit(2);
}

// Accepts only a whole base-10 string whose value lies within [low, high]. Empty text, trailing
// characters, a value outside long range (errno set) or a value outside the bounds all exit
// through fail_usage. Leading blanks and a sign are accepted by strtol, so "+80" gives 80.
int parse_int(const std::string &text, const char *what, int low, int high)
{
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high)
        fail_usage(std::string("bad ") + what + ": " + text);
    return int(value);
}

// Every option except --help takes the next argument as its value, and a repeated option
// overwrites the earlier one.
Options parse_options(int argc, char **argv)
{
    Options o;
    bool user_given = false, password_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage_text, stdout);
            std::exit(0);
        }
        // The value check runs before the option name is looked at, so a final argument with no
        // value, known or not, gets this message.
        if (i + 1 >= argc)
            fail_usage("unknown option or missing value: " + arg);
        const std::string value = argv[++i];
        if (arg == "--port") {
            o.port = parse_int(value, "port", 0, 65535);
        } else if (arg == "--size") {
            // The text is split at its first 'x', so "640x480" gives width 640 and height 480,
            // each of which must lie between 16 and 4096.
            const size_t x = value.find('x');
            if (x == std::string::npos)
                fail_usage("bad size: " + value);
            o.width = parse_int(value.substr(0, x), "width", 16, 4096);
            o.height = parse_int(value.substr(x + 1), "height", 16, 4096);
        } else if (arg == "--user") {
            o.user = value;
            user_given = true;
        } else if (arg == "--password") {
            o.password = value;
            password_given = true;
        } else if (arg == "--folder") {
            o.folder = value;
        } else if (arg == "--status") {
            o.status = parse_int(value, "status", 400, 599);
        } else if (arg == "--time") {
            char *end = nullptr;
            const double t = std::strtod(value.c_str(), &end);
            // Any finite value of zero or more is accepted, fractions included, e.g. "12.5".
            if (value.empty() || *end != '\0' || !std::isfinite(t) || t < 0)
                fail_usage("bad time: " + value);
            o.frozen_time = t;
        } else if (arg == "--save") {
            o.save = value;
        } else if (arg == "--frames") {
            o.frames = parse_int(value, "frame count", 1, 100000);
        } else if (arg == "--rate") {
            o.rate = parse_int(value, "rate", 1, 100);
        } else {
            fail_usage("unknown option: " + arg);
        }
    }
    // The two must be given together; the credentials are checked in the handler only when both
    // were given.
    if (user_given != password_given)
        fail_usage("--user and --password go together");
    o.credentials = user_given;
    return o;
}

// Standard base64 with '=' padding. Each full 3-byte group becomes 4 characters, and the 1 or 2
// bytes left over become a padded group of 4.
std::string base64(const std::string &in)
{
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Three bytes form 24 bits, which are split into four 6-bit indexes into the table.
    for (; i + 2 < in.size(); i += 3) {
        const uint32_t v =
            uint32_t(uint8_t(in[i])) << 16 | uint32_t(uint8_t(in[i + 1])) << 8 | uint8_t(in[i + 2]);
        out += {table[v >> 18], table[v >> 12 & 63], table[v >> 6 & 63], table[v & 63]};
    }
    // For "ab" the loop does not run, because 0 + 2 < 2 is false. The two-byte branch then gives
    // three characters and one '='. A single byte left over gives two characters and "==".
    if (i + 1 == in.size()) {
        const uint32_t v = uint32_t(uint8_t(in[i])) << 16;
        out += {table[v >> 18], table[v >> 12 & 63], '=', '='};
    } else if (i + 2 == in.size()) {
        const uint32_t v = uint32_t(uint8_t(in[i])) << 16 | uint32_t(uint8_t(in[i + 1])) << 8;
        out += {table[v >> 18], table[v >> 12 & 63], table[v >> 6 & 63], '='};
    }
    return out;
}

// Cheap integer hash: the same pixel and moment always give the same texture and noise.
uint32_t hash(uint32_t a, uint32_t b, uint32_t c)
{
    // The result depends only on the three inputs. Callers pass a different third argument for
    // each layer (1 background grain, 2 brick tone, 3 person grain, 7 noise), so the layers do not
    // repeat each other's pattern.
    uint32_t h = a * 0x9E3779B1u ^ b * 0x85EBCA77u ^ c * 0xC2B2AE3Du;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Clamps the value and then truncates it toward zero: 254.7 gives 254 and -5 gives 0.
uint8_t clamp_byte(double v) { return uint8_t(std::clamp(v, 0.0, 255.0)); }

// The synthetic scene: a background rendered once, a person drawn over it per request.
class Scene {
public:
    // w_ and h_ are declared before background_, so they are already set when the buffer is sized
    // to w * h * 3 RGB bytes. The person fields start at 0 and are assigned in the body.
    Scene(int width, int height) : w_(width), h_(height), background_(size_t(w_) * h_ * 3)
    {
        // About 40 x 110 at 640 x 480, capped so the shape stays person-sized on large frames.
        person_h_ = std::min(110 * h_ / 480, 200);
        // At 480 high the person is 110 x 40. At 16 high, person_h_ is 110*16/480 = 3 and the
        // width goes up to the minimum of 4. At 4096 high the height is capped at 200 and the
        // width is 72.
        person_w_ = std::max(4, person_h_ * 40 / 110);
        // The speed is scaled down only for frames narrower than 640: 6 px/s at 320 wide. Wider
        // frames keep 12 px/s.
        speed_ = walk_speed * std::min(1.0, w_ / 640.0);
        // The feet stand at 90% of the height, row 432 at 480 high, which is inside the pavement
        // band that starts at 80%.
        feet_y_ = int(0.90 * h_);
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                paint_background(x, y, &background_[(size_t(y) * w_ + x) * 3]);
    }

    // RGB pixels of the scene at `t` seconds of the camera's clock.
    void render(double t, std::vector<uint8_t> &rgb) const
    {
        // Copies the whole background on each call, which also sizes rgb, so the caller may pass
        // an empty vector.
        rgb = background_;
        draw_person(t, rgb);
        const double gain =
            1.0 + brightness_swing * std::sin(2 * std::numbers::pi * t / brightness_period);
        // Truncates t * 10: t = 1.25 gives moment 12, so the noise pattern stays the same within
        // each tenth of a second.
        const uint32_t moment = uint32_t(t * 10); // noise changes ten times a second
        for (size_t p = 0, n = size_t(w_) * h_; p < n; ++p) {
            // A hash value modulo 7, minus 3, gives noise from -3 to +3. The same amount is added
            // to all three channels after the gain is applied, so the noise is grey.
            const int noise =
                int(hash(uint32_t(p), moment, 7) % (2 * noise_amplitude + 1)) - noise_amplitude;
            for (int k = 0; k < 3; ++k)
                rgb[3 * p + k] = clamp_byte(rgb[3 * p + k] * gain + noise);
        }
    }

private:
    static void set(uint8_t *px, double r, double g, double b)
    {
        px[0] = clamp_byte(r);
        px[1] = clamp_byte(g);
        px[2] = clamp_byte(b);
    }

    // Chooses a band from the relative row v: sky below 0.30, wall below 0.80, pavement below
    // that. Grain is a fixed value from -6 to +6 per pixel.
    void paint_background(int x, int y, uint8_t *px) const
    {
        const double u = double(x) / w_, v = double(y) / h_;
        const double grain = int(hash(uint32_t(x), uint32_t(y), 1) % 13) - 6; // fixed texture
        if (v < 0.30) {                                                       // sky
            set(px, 110 + 70 * v / 0.30 + grain / 3, 160 + 50 * v / 0.30, 220 + 20 * v / 0.30);
            return;
        }
        if (v < 0.80) { // light brick wall, windows high up, a dark planter at the left end
            const bool window =
                v > 0.36 && v < 0.54 && ((u > 0.14 && u < 0.28) || (u > 0.72 && u < 0.86));
            if (window) {
                const bool bar = std::abs(u - 0.21) < 0.004 || std::abs(u - 0.79) < 0.004 ||
                                 std::abs(v - 0.45) < 0.005;
                if (bar)
                    set(px, 225, 225, 220);
                else
                    set(px, 60 + 20 * v, 80 + grain, 105 + grain);
                return;
            }
            if (u > 0.02 && u < 0.10 && v > 0.66) {
                set(px, 40 + grain, 95 + grain, 45);
                return;
            }
            // At 640 x 480 a brick is 12 rows by 40 columns. Odd rows are shifted by half a brick
            // (20 px). Mortar lies on rows that are multiples of 12 and on shifted columns that
            // are multiples of 40. Each brick gets one tone from 0 to 14, hashed from its brick
            // column and row.
            const int brick_h = std::max(4, h_ / 40), brick_w = std::max(8, w_ / 16);
            const int row = y / brick_h;
            const int shifted = x + (row % 2) * brick_w / 2;
            const bool mortar = y % brick_h == 0 || shifted % brick_w == 0;
            const double tone = int(hash(uint32_t(shifted / brick_w), uint32_t(row), 2) % 15);
            if (mortar)
                set(px, 185 + grain, 180 + grain, 170 + grain);
            else
                set(px, 200 + tone + grain, 188 + tone + grain, 168 + tone + grain);
            return;
        }
        // pavement with tile joints
        const int tile = std::max(8, w_ / 12);
        // Vertical joints fall every tile columns (53 at 640 wide). Horizontal joints fall every
        // max(4, tile/3) rows (17 at 640), counted from the wall's lower edge.
        const bool joint = x % tile == 0 || (y - int(0.80 * h_)) % std::max(4, tile / 3) == 0;
        const double base = joint ? 150 : 172;
        set(px, base + grain, base + grain, base - 4 + grain);
    }

    // Where the person is at time t: left edge and walking phase, or nothing between walks.
    bool person_at(double t, int &left, double &stride) const
    {
        // since is negative before the first walk starts, so nothing is drawn. For example, t = 50
        // gives since = 47, walk 1 and s = 11.
        const double since = t - first_walk_at;
        if (since < 0)
            return false;
        const double cycle = walk_duration + pause_between_walks;
        // Even walks go left to right and odd walks go right to left. In the t = 50 example (walk
        // 1) the centre is 140 + 360 - 12*11 = 368, so left = 348 for a person 40 wide.
        const long walk = long(since / cycle);
        const double s = since - walk * cycle;
        if (s >= walk_duration)
            return false;
        const double distance = speed_ * walk_duration;
        const double start = w_ / 2.0 - distance / 2;
        const double centre = walk % 2 == 0 ? start + speed_ * s : start + distance - speed_ * s;
        left = int(std::lround(centre - person_w_ / 2.0));
        // The seconds into the current walk, which drive the leg swing in draw_person.
        stride = s;
        return true;
    }

    // Paints only inside the person's box, from feet_y_ - person_h_ down to feet_y_, clipped to
    // the frame. Pixels that are not in the head, jacket or legs keep the background, which leaves
    // a silhouette.
    void draw_person(double t, std::vector<uint8_t> &rgb) const
    {
        int left = 0;
        double s = 0;
        if (!person_at(t, left, s))
            return;
        const int top = feet_y_ - person_h_;
        const double pw = person_w_, ph = person_h_;
        // The swing amplitude is 10% of the width, 4 px for a person 40 wide, and its sine
        // completes 1.5 cycles per second of s.
        const double swing =
            0.10 * pw * std::sin(2 * std::numbers::pi * 1.5 * s); // legs, 1.5 steps/s
        const double head_x = left + pw / 2, head_y = top + 0.10 * ph, head_r = 0.09 * ph;
        for (int y = std::max(top, 0); y < std::min(feet_y_, h_); ++y) {
            const double dy = y - top;
            for (int x = std::max(left, 0); x < std::min(left + person_w_, w_); ++x) {
                const double dx = x - left;
                uint8_t *px = &rgb[(size_t(y) * w_ + x) * 3];
                // The grain is hashed from the offset inside the figure, not from the frame
                // position, so the texture moves with the person.
                const double grain = int(hash(uint32_t(dx), uint32_t(dy), 3) % 7) - 3;
                // The tests run in this order: head circle, then jacket, then legs. Rows between
                // 55% and 58% that are inside the jacket's columns are therefore painted as
                // jacket.
                if (std::hypot(x - head_x, y - head_y) <= head_r) {
                    set(px, 120 + grain, 95 + grain, 80 + grain); // face and hair
                } else if (dy >= 0.18 * ph && dy < 0.58 * ph && dx >= 0.08 * pw && dx < 0.92 * pw) {
                    set(px, 80 + grain, 88 + grain, 120 + grain); // dark jacket
                } else if (dy >= 0.55 * ph) {
                    const double leg_w = 0.30 * pw;
                    const double a = 0.30 * pw + swing, b = 0.70 * pw - swing;
                    // The two legs, each 30% of the width, are centred at 30% and 70% of the
                    // width, shifted by the swing in opposite directions.
                    if (std::abs(dx - a) < leg_w / 2 || std::abs(dx - b) < leg_w / 2)
                        set(px, 75 + grain, 75 + grain, 85 + grain); // trousers
                }
            }
        }
    }

    int w_, h_;
    int person_w_ = 0, person_h_ = 0, feet_y_ = 0;
    double speed_ = 0;
    std::vector<uint8_t> background_;
};

// Compresses packed RGB rows (pitch width*3) at quality 90 with 4:2:0 chroma. Returns nullopt if
// the handle cannot be made or compression fails. The buffer that TurboJPEG allocates is copied
// into the string, then freed along with the handle on both the success and failure paths.
std::optional<std::string> encode_jpeg(const std::vector<uint8_t> &rgb, int width, int height)
{
    tjhandle handle = tjInitCompress();
    if (handle == nullptr)
        return std::nullopt;
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(handle, rgb.data(), width, width * 3, height, TJPF_RGB, &jpeg, &size,
                               TJSAMP_420, 90, 0);
    std::optional<std::string> out;
    if (rc == 0)
        out.emplace(reinterpret_cast<const char *>(jpeg), size);
    tjFree(jpeg);
    tjDestroy(handle);
    return out;
}

// Keeps regular files whose lowercased extension is ".jpg", so ".JPG" counts and ".jpeg" does not.
// Files are sorted by path and read whole into memory once, at start-up.
std::vector<std::string> load_folder(const std::string &folder)
{
    std::vector<std::filesystem::path> names;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (entry.is_regular_file() && ext == ".jpg")
            names.push_back(entry.path());
    }
    // If the directory cannot be opened, the iteration yields nothing and error is set, so the
    // check after the loop covers it. Both this and an empty result exit with code 1.
    if (error) {
        std::fprintf(stderr, "orvex-camera: cannot read folder %s: %s\n", folder.c_str(),
                     error.message().c_str());
        std::exit(1);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> pictures;
    for (const auto &name : names) {
        std::ifstream in(name, std::ios::binary);
        pictures.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (pictures.empty()) {
        std::fprintf(stderr, "orvex-camera: no .jpg files in %s\n", folder.c_str());
        std::exit(1);
    }
    return pictures;
}

// Writes the scene as a camera polled `rate` times a second would have served it.
int save_frames(const Options &options)
{
    // A failure to create the folder is not checked here; it shows up as a failed write of the
    // first frame, which returns 1.
    std::error_code error;
    std::filesystem::create_directories(options.save, error);
    const Scene scene(options.width, options.height);
    std::vector<uint8_t> rgb;
    for (int k = 0; k < options.frames; ++k) {
        // Frame k is rendered at start + k/rate: with --time 10 --rate 5 the frames are at 10.0,
        // 10.2, 10.4 and so on.
        scene.render(options.frozen_time.value_or(0.0) + double(k) / options.rate, rgb);
        const auto jpeg = encode_jpeg(rgb, options.width, options.height);
        char name[32];
        // Numbered from 1 and padded to four digits, e.g. /frame_0001.jpg. Larger counts simply
        // use more digits and still fit in 32 bytes.
        std::snprintf(name, sizeof name, "/frame_%04d.jpg", k + 1);
        std::ofstream out(options.save + name, std::ios::binary | std::ios::trunc);
        // Stops at the first encode or write failure and returns 1; frames already written are
        // left in place.
        if (!jpeg || !out.write(jpeg->data(), std::streamsize(jpeg->size())) || !out.flush()) {
            std::fprintf(stderr, "orvex-camera: cannot write %s%s\n", options.save.c_str(), name);
            return 1;
        }
    }
    std::printf("%d frames written to %s\n", options.frames, options.save.c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = parse_options(argc, argv);
    // Save mode returns before the signal setup and server, so no threads are created.
    if (!options.save.empty())
        return save_frames(options);

    // Signals are taken by one thread with sigwait, so stopping never runs inside a handler.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // Blocked before the httplib workers and the stopper thread exist, so every thread inherits
    // the mask and the signals wait as pending for sigwait.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    const std::vector<std::string> pictures =
        options.folder.empty() ? std::vector<std::string>{} : load_folder(options.folder);
    const Scene scene(options.width, options.height);
    // Built once and compared as an exact string with the header value, so any difference in case
    // or spacing gives a 401.
    const std::string expected_authorization =
        "Basic " + base64(options.user + ":" + options.password);
    const auto started = std::chrono::steady_clock::now();
    // Counts requests answered with a folder picture. It is atomic because httplib runs handlers
    // on several worker threads at once.
    std::atomic<size_t> served{0};

    httplib::Server server;
    // An idle kept-alive connection holds a worker, and stopping waits for it: keep that short.
    server.set_keep_alive_timeout(1);
    // Checks run in this order: forced status, credentials, folder, scene. So --status answers
    // even requests that have no credentials.
    server.Get("/snapshot.jpg", [&](const httplib::Request &request, httplib::Response &response) {
        if (options.status != 0) {
            response.status = options.status;
            response.set_content("error status on request\n", "text/plain");
            return;
        }
        if (options.credentials &&
            request.get_header_value("Authorization") != expected_authorization) {
            response.status = 401;
            response.set_header("WWW-Authenticate", "Basic realm=\"orvex-camera\"");
            response.set_content("credentials required\n", "text/plain");
            return;
        }
        if (!pictures.empty()) {
            // The post-increment picks the index before counting, so with 3 pictures the requests
            // get 0, 1, 2, 0, and so on.
            response.set_content(pictures[served++ % pictures.size()], "image/jpeg");
            return;
        }
        // The live time counts from just before the server was set up, so the first walk appears
        // about 3 s after start-up.
        const double t =
            options.frozen_time
                ? *options.frozen_time
                : std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // The buffer is local to each request, and render is const, so concurrent requests share
        // only the read-only Scene.
        std::vector<uint8_t> rgb;
        scene.render(t, rgb);
        const auto jpeg = encode_jpeg(rgb, options.width, options.height);
        if (!jpeg) {
            // A failed encode answers 500 with no body.
            response.status = 500;
            return;
        }
        response.set_header("Cache-Control", "no-store");
        response.set_content(*jpeg, "image/jpeg");
    });

    // bind_to_any_port returns the chosen port, or a value of 0 or less on failure. bind_to_port
    // returns a bool, which is mapped to -1 on failure.
    int port = options.port;
    if (port == 0)
        port = server.bind_to_any_port("127.0.0.1");
    else if (!server.bind_to_port("127.0.0.1", port))
        port = -1;
    if (port <= 0) {
        // Reports the requested port, which is 0 when a free port was asked for.
        std::fprintf(stderr, "orvex-camera: cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }

    std::atomic<bool> finished{false};
    // Waits for SIGINT or SIGTERM, then calls stop every 20 ms until main sets finished after
    // listen_after_bind returns.
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stop_signals, &signal);
        // stop() does nothing until the server runs; keep asking until listening has ended.
        while (!finished) {
            server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    // Printed and flushed only after binding has succeeded, so whatever reads stdout can connect
    // at once.
    std::printf("http://127.0.0.1:%d/snapshot.jpg\n", port);
    std::fflush(stdout);
    const bool ok = server.listen_after_bind();
    // finished is set before the signal is sent, so the stopper's loop ends as soon as its sigwait
    // returns. If a signal came earlier, this one stays pending, because every thread blocks it.
    finished = true;
    ::kill(::getpid(), SIGTERM); // wakes the stopper if no signal came
    stopper.join();
    return ok ? 0 : 1;
}
