// The intruder alarm on the offscreen dialog against the demo camera: when the operator's script
// starts and what it receives, the two pictures, nothing without the script or a confirmed mass,
// no zombie and no stall; and the display area's outlines on large frames.
#include "demo_dialog.h"

#include "frame_buffer.h"
#include "intruder_alarm.h"
#include "mass_labelling.h"
#include "orvex_dlg.h"
#include "parameters.h"
#include "picture_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A textured wall; with an intruder, a dark block over rows 5/12 ... 7/12 and columns 15/32 ...
// 17/32 of the picture, stationary so that it is followed and confirmed on the third frame.
QRect intruder_block(int width, int height)
{
    // For 640×480 the corners are (300, 200) and (340, 280): 640·15/32 = 300, 480·5/12 = 200,
    // 640·17/32 = 340 and 480·7/12 = 280. QRect counts both corners as inside, so the block is 41
    // pixels wide and 81 high.
    return QRect(QPoint(width * 15 / 32, height * 5 / 12),
                 QPoint(width * 17 / 32, height * 7 / 12));
}

QImage scene(int width, int height, bool with_intruder)
{
    // Quiet frames pass a null QRect in place of the block, so quiet and intruder frames share the
    // same wall texture.
    return textured_scene(width, height, with_intruder ? intruder_block(width, height) : QRect());
}

// The script appends one line of seven '|'-separated fields to alarm.log in its working folder.
// The fields are the five ORVEX_ variables, the path its standard input points to, and field 6 of
// its /proc stat (the session id) joined by '=' to its own pid.
const char *const logging_script =
    "printf '%s|%s|%s|%s|%s|%s|%s\\n' \"$ORVEX_CONFIRMED\" \"$ORVEX_BOXES\" \"$ORVEX_TIME\" "
    "\"$ORVEX_IMAGE\" \"$ORVEX_OVERLAY\" \"$(readlink /proc/$$/fd/0)\" "
    "\"$(cut -d' ' -f6 /proc/$$/stat)=$$\" >> alarm.log\n";

std::vector<std::string> lines_of(const fs::path &path)
{
    std::vector<std::string> lines;
    // A missing file fails to open and gives no lines, so polling before the script has run just
    // sees an empty log.
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    // Consecutive separators give empty parts, but a trailing separator adds none. Empty text
    // gives no parts at all.
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

// This process's children and the state letter of each (Z: a zombie).
std::vector<std::pair<pid_t, char>> children()
{
    std::vector<std::pair<pid_t, char>> found;
    // Each thread keeps its own children list, so every task is read to find all children of the
    // process.
    for (const auto &task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "children");
        for (pid_t pid; in >> pid;) {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), {});
            // The state letter sits two characters after the last ')', which still works when the
            // command name holds spaces or parentheses. For example, "1234 (sh) S 1 …" has ')' at
            // index 8, so the letter is text[10] = 'S'. '?' marks a stat that could not be read.
            const size_t close = text.rfind(')');
            found.emplace_back(
                pid, close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?');
        }
    }
    return found;
}

int zombies()
{
    int count = 0;
    for (const auto &[pid, state] : children())
        count += state == 'Z';
    return count;
}

std::vector<uint8_t> decoded(const fs::path &path, uint32_t &rows, uint32_t &columns)
{
    const std::string bytes = scratch::read_bytes(path);
    std::vector<uint8_t> picture(frame_buffer_size);
    // rows and columns are zeroed before decoding, so no stale size reaches the caller. A failed
    // decode returns an empty vector.
    rows = columns = 0;
    if (!decode_picture(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(),
                        picture.data(), rows, columns))
        picture.clear();
    return picture;
}

class IntruderAlarm : public DemoDialog {
protected:
    IntruderAlarm() : DemoDialog("intruder_alarm") {}

    // The camera serves `still` quiet frames, then `intruders` frames with the block, in turn.
    void start(int still, int intruders, int width = 640, int height = 480)
    {
        std::vector<QImage> pictures;
        for (int k = 0; k < still + intruders; ++k)
            pictures.push_back(scene(width, height, k >= still));
        // frame k, counting from 0, carries the block once k ≥ still. With start(4, 12), frames
        // 0–3 are quiet and frames 4–15 show the intruder.
        DemoDialog::start(pictures);
        // If the dialog failed to start, the parameter is left untouched.
        if (HasFatalFailure())
            return;
        // The consecutive-alarm delay is set to 1. The delay test clears it with a 1100 ms wait.
        attivazione_consecutivo = 1;
    }
    void script(const std::string &text)
    {
        // Alarms only run while this file exists in the archive. The tests without it rely on
        // that.
        scratch::write_text(folder.archive() / "Intruder_Alarm.sh", text);
    }
    // Waits, generously, until the alarm log has `count` lines.
    std::vector<std::string> alarms(size_t count)
    {
        // The wait is at most 300 × 20 ms, about 6 s. The log is returned as it stands, so the
        // caller's size check reports any shortfall.
        for (int k = 0; k < 300 && lines_of(folder.path / "alarm.log").size() < count; ++k)
            std::this_thread::sleep_for(20ms);
        return lines_of(folder.path / "alarm.log");
    }
    // Children other than the demo camera: scripts still running, or zombies.
    static std::vector<pid_t> others()
    {
        std::vector<pid_t> found;
        for (const auto &[pid, state] : children())
            if (state == 'Z' || scratch::read_bytes("/proc/" + std::to_string(pid) + "/cmdline")
                                        .rfind(ORVEX_BIN_DIR "/orvex-camera", 0) != 0)
                found.push_back(pid);
        return found;
    }
    void expect_only_the_camera()
    {
        for (const pid_t pid : others())
            ADD_FAILURE() << "a child besides the camera: "
                          << scratch::read_bytes("/proc/" + std::to_string(pid) + "/cmdline");
    }
    void TearDown() override
    {
        // A script left sleeping is ended here, with its whole session.
        for (const pid_t pid : others()) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

TEST_F(IntruderAlarm, FirstConfirmedFrameStartsTheScriptWithBothPicturesAndItsDetails)
{
    // The 4 quiet frames come first, so the block first appears on the fifth tick.
    start(4, 12);
    script(logging_script);
    const fs::path image = folder.archive() / "Intruder_Image.jpg";
    const fs::path overlay = folder.archive() / "Intruder_Overlay.jpg";
    for (int k = 1; k <= 6; ++k) { // arms on the fifth; the block is a candidate on 5 and 6
        tick();
        EXPECT_EQ(confirmed_masses(), 0u) << k;
    }
    EXPECT_FALSE(fs::exists(image));
    EXPECT_FALSE(fs::exists(overlay));
    // The seventh tick confirms the block, and both pictures must already exist when that tick
    // returns.
    tick();
    ASSERT_EQ(confirmed_masses(), 1u);
    ASSERT_TRUE(fs::exists(image));
    ASSERT_TRUE(fs::exists(overlay));
    // Kept so it can be compared with the ORVEX_BOXES field the script logged.
    const std::string boxes = confirmed_mass_boxes();
    // The picture as captured is the frame's Last_Image.jpg; the one as shown is the marked frame
    // buffer.
    EXPECT_EQ(scratch::read_bytes(image), scratch::read_bytes(folder.archive() / "Last_Image.jpg"));
    uint32_t rows = 0, columns = 0;
    const std::vector<uint8_t> shown = decoded(overlay, rows, columns);
    ASSERT_EQ(rows, 480u);
    ASSERT_EQ(columns, 640u);
    long worst = 0;
    // 3 × 480 × 640 = 921600 bytes are compared. A tolerance of 8 per byte allows for JPEG loss
    // while still catching a picture other than the marked buffer.
    for (size_t i = 0; i < size_t(3) * rows * columns; ++i)
        worst = std::max(worst, std::labs(long(shown[i]) - long(matrice_rgb_24bpp_originale[i])));
    EXPECT_LE(worst, 8);
    const std::vector<uint8_t> captured = decoded(image, rows, columns);
    // Bytes are stored blue, green, red per pixel (see the display test), so +2 is red and +1 is
    // green. The corner is the first pixel of the outline.
    const size_t corner = 3 * (size_t(riga_minima_della_massa_intrusa_corrente[1]) * 640 +
                               colonna_minima_della_massa_intrusa_corrente[1]);
    EXPECT_GT(shown[corner + 2], 200) << "the overlay's red outline";
    EXPECT_LT(shown[corner + 1], 50);
    EXPECT_LT(captured[corner + 2], 200) << "the captured picture has no outline";

    const std::vector<std::string> log = alarms(1);
    ASSERT_EQ(log.size(), 1u);
    const std::vector<std::string> values = split(log[0], '|');
    ASSERT_EQ(values.size(), 7u) << log[0];
    EXPECT_EQ(values[0], "1");
    // The box fields are top, bottom, left and right. For 640×480 they should land within 4 pixels
    // of 200, 280, 300 and 340.
    EXPECT_EQ(values[1], boxes);
    const std::vector<std::string> box = split(boxes, ' ');
    ASSERT_EQ(box.size(), 4u);
    const QRect block = intruder_block(640, 480);
    EXPECT_NEAR(std::stoi(box[0]), block.top(), 4);
    EXPECT_NEAR(std::stoi(box[1]), block.bottom(), 4);
    EXPECT_NEAR(std::stoi(box[2]), block.left(), 4);
    EXPECT_NEAR(std::stoi(box[3]), block.right(), 4);
    // The alarm time is local time with its UTC offset, for example 2000-01-31T12:00:00+01:00.
    EXPECT_TRUE(
        std::regex_match(values[2], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
        << values[2];
    // The script receives absolute paths, so they stay valid whatever its working folder.
    EXPECT_EQ(fs::path(values[3]), fs::absolute(image));
    EXPECT_EQ(fs::path(values[4]), fs::absolute(overlay));
    // The script's standard input is /dev/null.
    EXPECT_EQ(values[5], "/dev/null") << "standard input";
    const std::vector<std::string> session = split(values[6], '=');
    ASSERT_EQ(session.size(), 2u);
    EXPECT_EQ(session[0], session[1]) << "a session of its own";
}

TEST_F(IntruderAlarm, TheConsecutiveAlarmDelayHoldsBackTheNextAlarmThenLetsItThrough)
{
    start(4, 12);
    script(logging_script);
    for (int k = 1; k <= 6; ++k)
        tick();
    const auto first_alarm = std::chrono::steady_clock::now();
    tick();
    ASSERT_EQ(alarms(1).size(), 1u);
    // The frames are alike, so the alarm's picture is told by its file: the alarm frame's
    // Last_Image.jpg under a second name.
    const fs::path image = folder.archive() / "Intruder_Image.jpg";
    const fs::path latest = folder.archive() / "Last_Image.jpg";
    // Both names refer to the same file, so the intruder image is the alarm frame's picture under
    // another name.
    EXPECT_TRUE(fs::equivalent(image, latest));
    tick();
    EXPECT_EQ(confirmed_masses(), 1u);
    // The hold-back checks only mean something if the next tick came inside the 1 s delay. On a
    // slow machine this part is skipped.
    if (std::chrono::steady_clock::now() - first_alarm < 900ms) { // on time, as it is normally
        // The next frame writes Last_Image.jpg anew, and the intruder image keeps the alarm frame.
        EXPECT_FALSE(fs::equivalent(image, latest));
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(lines_of(folder.path / "alarm.log").size(), 1u);
    }
    // Waiting past the delay lets the next confirmed frame raise a second alarm and link the image
    // again.
    std::this_thread::sleep_for(1100ms);
    tick();
    EXPECT_EQ(confirmed_masses(), 1u);
    EXPECT_EQ(alarms(2).size(), 2u);
    EXPECT_TRUE(fs::equivalent(image, latest));
}

TEST_F(IntruderAlarm, StillSceneOrNoScriptLeavesEverythingAsItWas)
{
    {
        SCOPED_TRACE("a still scene with the script");
        // Without the block, tracking has nothing to confirm even though the alarm is armed.
        start(16, 0);
        script(logging_script);
        for (int k = 0; k < 10; ++k)
            tick();
        EXPECT_EQ(allarme_attivato, 1u);
        EXPECT_FALSE(fs::exists(folder.archive() / "Intruder_Image.jpg"));
        EXPECT_FALSE(fs::exists(folder.archive() / "Intruder_Overlay.jpg"));
        // This gives a wrongly started script time to write its log.
        std::this_thread::sleep_for(300ms);
        EXPECT_FALSE(fs::exists(folder.path / "alarm.log"));
    }
}

TEST_F(IntruderAlarm, WithoutTheScriptAConfirmedIntruderWritesOnlyTheLatestImage)
{
    start(4, 12);
    const auto before = scratch::snapshot(folder.archive());
    for (int k = 0; k < 10; ++k)
        tick();
    EXPECT_GT(confirmed_masses(), 0u);
    auto after = scratch::snapshot(folder.archive());
    // erase returning 1 shows Last_Image.jpg exists after the run. Once it is removed, the archive
    // must match the snapshot taken before.
    EXPECT_EQ(after.erase("Last_Image.jpg"), 1u);
    EXPECT_EQ(after, before);
    expect_only_the_camera();
}

TEST_F(IntruderAlarm, FinishedScriptsAreReapedAndAHangingOneHoldsUpNothing)
{
    start(4, 12);
    script(logging_script);
    for (int k = 1; k <= 6; ++k)
        tick();
    // Each alarm is followed by a 1100 ms wait, so the delay of 1 never holds back the next one.
    for (size_t alarm = 1; alarm <= 3; ++alarm) {
        tick();
        ASSERT_EQ(alarms(alarm).size(), alarm);
        std::this_thread::sleep_for(1100ms);
    }
    attivazione_consecutivo = 1280; // no further alarm from the tick that collects the last one
    tick();
    // Zero zombies means the program has reaped the three finished scripts by this tick.
    EXPECT_EQ(zombies(), 0);
    expect_only_the_camera();

    // A script that never ends: the alarm's frame and the next ones run on.
    attivazione_consecutivo = 1;
    // exec makes sleep take over the shell's pid and session, so TearDown's group kill ends it.
    script("echo started >> alarm.log\nexec sleep 600\n");
    const auto before = std::chrono::steady_clock::now();
    tick();
    tick();
    tick();
    // The 30 s bound is far below the script's 600 s sleep, which shows the ticks do not wait for
    // it.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);
    // The fourth line is "started", written by the hanging script.
    ASSERT_EQ(alarms(4).size(), 4u);
    EXPECT_EQ(zombies(), 0);
}

TEST_F(IntruderAlarm, AnIntruderImageThatIsALinkIsReplacedAtItsTarget)
{
    start(4, 12);
    script(logging_script);
    fs::create_directories(folder.path / "kept");
    const fs::path image = folder.archive() / "Intruder_Image.jpg";
    // The relative target resolves from the archive folder to folder.path/kept/intruder.jpg.
    fs::create_symlink("../kept/intruder.jpg", image);
    for (int k = 1; k <= 7; ++k)
        tick();
    ASSERT_EQ(alarms(1).size(), 1u);
    EXPECT_TRUE(fs::is_symlink(image));
    EXPECT_TRUE(scratch::read_bytes(folder.path / "kept/intruder.jpg") ==
                scratch::read_bytes(folder.archive() / "Last_Image.jpg"));
}

TEST_F(IntruderAlarm, TheShippedSampleKeepsBothPicturesInAlarms)
{
    start(4, 12);
    fs::copy_file(ORVEX_SOURCE_DIR "/resources/Resources_Archive/Intruder_Alarm.sh.sample",
                  folder.archive() / "Intruder_Alarm.sh");
    for (int k = 1; k <= 7; ++k)
        tick();
    ASSERT_EQ(confirmed_masses(), 1u);
    const fs::path alarms_folder = folder.path / "Alarms";
    std::vector<std::string> log;
    // Up to 6 s is allowed for the sample to create Alarms/alarm.log.
    for (int k = 0; k < 300 && log.empty(); ++k) {
        std::this_thread::sleep_for(20ms);
        log = lines_of(alarms_folder / "alarm.log");
    }
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(" 1 intruder(s)  boxes " + confirmed_mass_boxes()), std::string::npos)
        << log[0];
    // The log line ends with the name both copies start with.
    const std::string name = log[0].substr(log[0].rfind(' ') + 1);
    EXPECT_TRUE(scratch::read_bytes(alarms_folder / (name + "-image.jpg")) ==
                scratch::read_bytes(folder.archive() / "Intruder_Image.jpg"));
    EXPECT_TRUE(scratch::read_bytes(alarms_folder / (name + "-overlay.jpg")) ==
                scratch::read_bytes(folder.archive() / "Intruder_Overlay.jpg"));
    // Without this check, two empty files would also compare equal.
    EXPECT_FALSE(scratch::read_bytes(alarms_folder / (name + "-image.jpg")).empty());
}

// The display area of the real dialog, as the window system would get it.
QImage display_area(COrvexDlg &dialog)
{
    // Converting to RGB32 gives opaque pixels, so they compare exactly with qRgb values.
    return dialog.grab(QRect(0, 0, 640, 480)).toImage().convertToFormat(QImage::Format_RGB32);
}

// At a large frame size, the confirmed block shows as a closed red box where the stretch puts
// it, each side unbroken.
void expect_closed_red_box(COrvexDlg &dialog, int width, int height)
{
    const QImage shown = display_area(dialog);
    const QRgb red = qRgb(255, 0, 0);
    QRect box;
    // The box is the union of all pure red pixels. Red anywhere else would widen it and fail the
    // side checks.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (shown.pixel(x, y) == red)
                box |= QRect(x, y, 1, 1);
    const QRect block = intruder_block(width, height);
    // The block is scaled to the 640×480 display. For 1920×1080, top 450·480/1080 = 200, bottom
    // 630 → 280, left 900·640/1920 = 300 and right 1020 → 340, each within 3.
    EXPECT_NEAR(box.top(), block.top() * 480.0 / height, 3);
    EXPECT_NEAR(box.bottom(), block.bottom() * 480.0 / height, 3);
    EXPECT_NEAR(box.left(), block.left() * 640.0 / width, 3);
    EXPECT_NEAR(box.right(), block.right() * 640.0 / width, 3);
    int gaps = 0;
    // Each pixel on the four sides that is not exactly red counts as a gap.
    for (int x = box.left(); x <= box.right(); ++x)
        gaps += (shown.pixel(x, box.top()) != red) + (shown.pixel(x, box.bottom()) != red);
    for (int y = box.top(); y <= box.bottom(); ++y)
        gaps += (shown.pixel(box.left(), y) != red) + (shown.pixel(box.right(), y) != red);
    EXPECT_EQ(gaps, 0);
}

TEST_F(IntruderAlarm, At1920x1080TheConfirmedBoxShowsClosedInRed)
{
    // This run has no script, so only the shown outline is checked. The seventh frame is the one
    // confirmed.
    start(4, 3, 1920, 1080);
    for (int k = 1; k <= 7; ++k)
        tick();
    ASSERT_EQ(confirmed_masses(), 1u);
    expect_closed_red_box(*dialog, 1920, 1080);
}

TEST_F(IntruderAlarm, At1920x1200TheConfirmedBoxShowsClosedInRed)
{
    // At 1920×1200 the block's rows 500 and 700 map to 200 and 280, the same display box as at
    // 1080.
    start(4, 3, 1920, 1200);
    for (int k = 1; k <= 7; ++k)
        tick();
    ASSERT_EQ(confirmed_masses(), 1u);
    expect_closed_red_box(*dialog, 1920, 1200);
}

TEST_F(IntruderAlarm, AtTheDisplaySizeTheDisplayAreaIsTheFrameBuffer)
{
    start(4, 3);
    for (int k = 1; k <= 7; ++k)
        tick();
    ASSERT_EQ(confirmed_masses(), 1u);
    const QImage shown = display_area(*dialog);
    int different = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint8_t *p = matrice_rgb_24bpp_originale + 3 * (size_t(y) * 640 + x);
            // Buffer bytes are blue, green, red. A count of zero means the display shows the
            // buffer pixel for pixel, with no scaling or recolouring.
            different += shown.pixel(x, y) != qRgb(p[2], p[1], p[0]);
        }
    EXPECT_EQ(different, 0);
}

} // namespace
