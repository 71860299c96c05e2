// orvex-replay, the tuning tool: it gives what the window gives on the same frames, confirms the
// demo camera's walking person and nothing on a scene that only darkens, and refuses bad input.
#include "local_server.h"
#include "scratch_folder.h"

#include "frame_buffer.h"
#include "mass_labelling.h"
#include "orvex_dlg.h"
#include "parameters.h"
#include "picture_files.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

struct Output {
    std::string out; // standard output and error
    int exit_code = -1;
};

// Runs the command through the shell with " 2>&1" appended, so standard error reaches the same
// pipe as standard output. It reads 512-byte chunks until end of file, then turns the wait status
// from pclose into an exit code. If popen fails, the result keeps an empty text and -1.
Output run(const std::string &command)
{
    Output result;
    if (std::FILE *pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            result.out += buffer;
        const int status = pclose(pipe);
        // A process ended by a signal has no exit status, so it is reported as -1, the same value
        // as a command that never started.
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return result;
}

// Wraps the path in single quotes so the shell passes a path with spaces as one argument.
std::string quoted(const fs::path &path)
{
    std::string text = "'";
    text += path.string();
    text += '\'';
    return text;
}

// Callers must quote any paths in the arguments themselves, because the whole line goes to the
// shell.
Output replay(const std::string &arguments)
{
    return run(ORVEX_BIN_DIR "/orvex-replay " + arguments);
}

// The demo camera's scene as polled once a second from its start: the person walks in at 3 s.
fs::path demo_frames(const fs::path &folder, int count)
{
    // Runs the demo camera in save mode, writing `count` frames at one a second into
    // folder/frames.
    const fs::path frames = folder / "frames";
    const Output saved = run(ORVEX_BIN_DIR "/orvex-camera --save " + quoted(frames) +
                             " --rate 1 --frames " + std::to_string(count));
    // EXPECT rather than ASSERT: gtest's fatal assertions can only be used in functions returning
    // void, and this helper returns the path.
    EXPECT_EQ(saved.exit_code, 0) << saved.out;
    return frames;
}

// Splits on '\n' with getline, so a last line without a newline is still kept, and a final newline
// adds no empty line.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The CSV row of mass m of the current frame, as the tool writes it.
std::string mass_row(const std::string &frame, unsigned m)
{
    // The rejection values are tested before the confirming count, so a rejected mass is never
    // reported as confirmed, even if its value is not below tracciamenti_consecutivi_validanti.
    const uint32_t t = tracciamento_della_massa_intrusa_corrente[m];
    const char *state = t == rejected_size                        ? "rejected-size"
                        : t == rejected_density                   ? "rejected-density"
                        : t == rejected_size_and_density          ? "rejected-both"
                        : t >= tracciamenti_consecutivi_validanti ? "confirmed"
                                                                  : "candidate";
    // The row starts with a comma so it follows the frame name directly. Its fields after the name
    // are: mass number, first and last row, first and last column, extension, centroid row and
    // column to three decimals, tracking count, and state. That gives indexes 1 to 10 once the row
    // is split.
    char row[256];
    std::snprintf(
        row, sizeof row, ",%u,%u,%u,%u,%u,%u,%.3f,%.3f,%u,%s", m,
        riga_minima_della_massa_intrusa_corrente[m], riga_massima_della_massa_intrusa_corrente[m],
        colonna_minima_della_massa_intrusa_corrente[m],
        colonna_massima_della_massa_intrusa_corrente[m], estensione_della_massa_intrusa_corrente[m],
        riga_del_baricentro_della_massa_intrusa_corrente[m],
        colonna_del_baricentro_della_massa_intrusa_corrente[m], t, state);
    return frame + row;
}

// The dialog and the tool must agree on the same frames. The dialog is driven in-process, one
// timer tick per frame, and its mass rows are gathered only while it is armed. The tool then runs
// on the same folder, and its CSV rows and shown frames must match exactly.
TEST(Replay, GivesTheWindowsMassesAndShownFramesFrameByFrame)
{
    scratch::application();
    scratch::Folder folder("replay_window");
    const int count = 16;
    const fs::path frames = demo_frames(folder.path, count);
    // One armed frame at another picture size, so a size change is compared too.
    const QString odd = QString::fromStdString((frames / "frame_0010.jpg").string());
    // Frame 10 is overwritten in place at 320 x 240 before the camera serves it, so the window and
    // the tool both read the resized file.
    ASSERT_TRUE(QImage(odd).scaled(320, 240).save(odd, "JPG", 90));
    // A mask with an insensitive band, so the marking is compared too.
    scratch::write_text(folder.archive() / "Sensitive_Pixels.bin",
                        std::string(640 * 40, '\0') + std::string(plane_size - 640 * 40, '\1'));

    // The window: the camera serves the same files in turn, one per timer tick.
    std::vector<std::string> window_rows;
    // Each picture the dialog shows after a tick is saved here under the name the tool uses for
    // --out, so the two can be compared byte for byte.
    const fs::path window_shown = folder.path / "window";
    fs::create_directories(window_shown);
    {
        // This block ends before the tool runs, so the camera and dialog are destroyed and the
        // dialog has been closed first.
        DemoCamera camera({"--folder", frames.string()});
        // Points the dialog at the demo camera, which serves the saved files in turn.
        scratch::write_text(folder.archive() / "Http_Web_Request.txt", camera.url() + "\n");
        folder.enter();
        // These are process-wide globals, so they are reset here; values from an earlier test
        // would otherwise carry into this dialog.
        allarme_attivato = 0;
        iterazioni_complessive_della_funzione_timer = 0;
        COrvexDlg dialog;
        ASSERT_TRUE(dialog.OnInitDialog());
        // k starts at 1 to match the camera's frame_0001.jpg naming, so each row carries the same
        // frame path the tool writes.
        for (int k = 1; k <= count; ++k) {
            dialog.OnTimer(frame_timer_id);
            char name[32];
            std::snprintf(name, sizeof name, "frame_%04d.jpg", k);
            // Masses are numbered from 1 up to and including
            // enumerazione_delle_masse_intruse_corrente. Disarmed frames give no rows.
            if (allarme_attivato != 0)
                for (unsigned m = 1; m <= enumerazione_delle_masse_intruse_corrente; ++m)
                    window_rows.push_back(mass_row((frames / name).string(), m));
            // The same buffer is reused with six digits, the naming expected in the tool's --out
            // folder.
            std::snprintf(name, sizeof name, "frame_%06d.jpg", k);
            ASSERT_TRUE(
                Scrittura_Immagine_JPG((window_shown / name).c_str(), matrice_rgb_24bpp_originale));
        }
        dialog.OnBnClickedChiudiFinestra();
    }

    const fs::path replay_shown = folder.path / "replay";
    const fs::path csv = folder.path / "masses.csv";
    const Output result = replay(quoted(frames) + " --archive " + quoted(folder.archive()) +
                                 " --out " + quoted(replay_shown) + " --csv " + quoted(csv));
    ASSERT_EQ(result.exit_code, 0) << result.out;
    // The tool's first CSV line is a header and is dropped. The rest must equal the window's rows
    // in the same order.
    std::vector<std::string> replay_rows = lines_of(scratch::read_bytes(csv));
    ASSERT_FALSE(replay_rows.empty());
    replay_rows.erase(replay_rows.begin()); // header
    EXPECT_EQ(replay_rows, window_rows);
    // Without enough rows the equality above would pass with nothing compared.
    ASSERT_GT(window_rows.size(), 5u); // the person is found, so there is something to compare

    for (int k = 1; k <= count; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.jpg", k);
        // Equal JPEG bytes mean both sides produced the same pixels and encoded them the same way.
        EXPECT_TRUE(scratch::read_bytes(replay_shown / name) ==
                    scratch::read_bytes(window_shown / name))
            << "shown frame " << k << " differs";
    }
}

// Fields of a CSV row without quoted commas.
std::vector<std::string> fields(const std::string &row)
{
    // Splits on every comma with getline, so a quoted field holding a comma would be cut apart.
    std::vector<std::string> out;
    std::istringstream in(row);
    for (std::string field; std::getline(in, field, ',');)
        out.push_back(field);
    return out;
}

// At one frame a second, 12 frames armed from frame 5 leave frames 5 to 12, which is the 8 armed
// the summary must report.
TEST(Replay, ConfirmsTheDemoPersonAfterTheValidatingCountOfArmedFrames)
{
    scratch::Folder folder("replay_person");
    const fs::path frames = demo_frames(folder.path, 12);
    const fs::path csv = folder.path / "masses.csv";
    // --quiet still prints the summary lines searched below.
    const Output result = replay(quoted(frames) + " --csv " + quoted(csv) + " --quiet");
    ASSERT_EQ(result.exit_code, 0) << result.out;

    // Armed from frame 5 (1 frame a second, 5 s); the person walks from the first armed frame
    // on and is followed once per frame: tracking 1, 2, then 3, the validating count.
    EXPECT_NE(result.out.find("armed from frame 5: 8 armed"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("the first: frame 7,"), std::string::npos) << result.out;
    std::vector<std::vector<std::string>> person;
    // Only rows naming a frame, which excludes the header, and only mass number 1 (field 1) are
    // kept.
    for (const std::string &row : lines_of(scratch::read_bytes(csv)))
        if (row.find("frame_000") != std::string::npos && fields(row)[1] == "1")
            person.push_back(fields(row));
    ASSERT_GE(person.size(), 3u);
    const char *expected[][2] = {{"1", "candidate"}, {"2", "candidate"}, {"3", "confirmed"}};
    for (int k = 0; k < 3; ++k) {
        // The first three kept rows must be frames 5, 6 and 7, with tracking counts 1, 2 and 3.
        // Only the third is confirmed, which matches "the first: frame 7".
        EXPECT_NE(person[k][0].find("frame_000" + std::to_string(5 + k)), std::string::npos);
        EXPECT_EQ(person[k][9], expected[k][0]);
        EXPECT_EQ(person[k][10], expected[k][1]);
        // Where the person stands: about 110 rows tall with the feet at row 432.
        EXPECT_NEAR(std::stoi(person[k][2]), 322, 8);
        EXPECT_NEAR(std::stoi(person[k][3]), 432, 8);
    }
}

// A textured wall whose light falls by 1 % a frame.
void darkening_frames(const fs::path &frames, int count)
{
    fs::create_directories(frames);
    for (int k = 0; k < count; ++k) {
        QImage image(640, 480, QImage::Format_RGB888);
        const double gain = 1.0 - 0.04 * k;
        // Red varies over 200..239 and green over 210..239 across the wall, while blue is flat at
        // 190. Every channel is scaled by the same gain and truncated by int().
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                image.setPixelColor(x, y,
                                    QColor(int((200 + (x * 7 + y * 3) % 40) * gain),
                                           int((210 + (x + y) % 30) * gain), int(190 * gain)));
        char name[32];
        // Three-digit names keep the 18 frames in order when sorted by name.
        std::snprintf(name, sizeof name, "frame_%03d.jpg", k);
        image.save(QString::fromStdString((frames / name).string()), "JPG", 90);
    }
}

TEST(Replay, StillSceneDarkeningSlowlyConfirmsNothingWithTheAngleTest)
{
    scratch::application();
    scratch::Folder folder("replay_darkening");
    // With the 18 frames armed from the fifth, 14 remain armed, which the summary must report.
    darkening_frames(folder.path / "frames", 18);
    // Magnitude threshold 100: the wall's colours are longer than that, so the angle between
    // colours decides, and a change of light keeps the angle.
    Lettura_Dei_Parametri("/nonexistent");
    magnitudine_rgb_di_soglia = 100;
    // The whole parameter set, with the changed threshold, is written where the tool reads it
    // through --archive.
    ASSERT_TRUE(
        Scrittura_Dei_Parametri((folder.archive() / "Combo_Box_Parameters.bin").string().c_str()));
    const fs::path csv = folder.path / "masses.csv";
    const Output result = replay(quoted(folder.path / "frames") + " --archive " +
                                 quoted(folder.archive()) + " --csv " + quoted(csv) + " --quiet");
    ASSERT_EQ(result.exit_code, 0) << result.out;
    EXPECT_NE(result.out.find("14 armed"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("frames with a confirmed mass: 0"), std::string::npos) << result.out;
    // Only the header line means no mass row of any state was written.
    EXPECT_EQ(lines_of(scratch::read_bytes(csv)).size(), 1u) << "only the header";
}

// Each bad invocation must end with code 2 and print exactly one line containing its message.
TEST(Replay, BadArgumentsEndWithCodeTwoAndOneLine)
{
    scratch::Folder folder("replay_arguments");
    const fs::path empty = folder.path / "empty";
    fs::create_directories(empty);
    scratch::write_text(empty / "notes.txt", "no frames here");
    // This serves as the single frame argument, so in each case only the option being tested is at
    // fault.
    const fs::path frame = folder.archive() / "Connecting.jpg";
    const std::string f = quoted(frame);
    const struct {
        std::string arguments;
        const char *message;
    } cases[] = {
        {"", "no frames given"},
        {f + " --arm-at 0", "--arm-at needs a frame number from 1: 0"},
        {f + " --arm-at x", "--arm-at needs a frame number from 1: x"},
        {f + " --arm-at -3", "--arm-at needs a frame number from 1: -3"},
        {f + " --arm-at", "--arm-at needs a value"},
        {f + " --csv", "--csv needs a value"},
        {f + " --fast", "unknown option --fast"},
        {quoted(folder.path / "missing.jpg"), "no such file or folder"},
        {quoted(empty), "no .jpg or .jpeg files in"},
        {f + " --archive " + quoted(folder.path / "nowhere"), "no such folder"},
        {f + " --csv " + quoted(folder.path / "nowhere/masses.csv"), "cannot write"},
    };
    for (const auto &c : cases) {
        const Output result = replay(c.arguments);
        EXPECT_EQ(result.exit_code, 2) << c.arguments;
        EXPECT_NE(result.out.find(c.message), std::string::npos)
            << c.arguments << ": " << result.out;
        // Exactly one newline means the whole output is that single message line.
        EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
    }
}

TEST(Replay, FrameThatDoesNotDecodeIsReportedAndSkipped)
{
    scratch::Folder folder("replay_skip");
    const fs::path frames = demo_frames(folder.path, 6);
    // Frame 3 is replaced with text, so it fails to decode while the other five stay good.
    scratch::write_text(frames / "frame_0003.jpg", "not a picture");
    const Output result = replay(quoted(frames) + " --arm-at 2 --quiet");
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_NE(result.out.find("frame_0003.jpg does not decode, skipped"), std::string::npos)
        << result.out;
    // A skipped frame does not make the run fail: the exit code stays 0 and the count shows 6
    // frames, 5 decoded and 1 skipped.
    EXPECT_NE(result.out.find("frames 6 (5 decoded, 1 skipped)"), std::string::npos) << result.out;
}

// The wall is still and only changes size, from 640 x 480 on frames 1 and 2 to 320 x 240 on frames
// 3 to 6. A dark 40 x 80 block appears on frame 6 alone. Armed from frame 1, the only row allowed
// is that block, and only as a candidate on its first tracking.
TEST(Replay, ArmedFromTheFirstFrameAndThroughASizeChangeNoMassOfItsOwnMaking)
{
    scratch::application();
    scratch::Folder folder("replay_sizes");
    const fs::path frames = folder.path / "frames";
    fs::create_directories(frames);
    // A still textured wall at two sizes; a dark block steps in on the last frame only.
    const QSize sizes[] = {{640, 480}, {640, 480}, {320, 240}, {320, 240}, {320, 240}, {320, 240}};
    for (int k = 0; k < 6; ++k) {
        QImage image(sizes[k], QImage::Format_RGB888);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixelColor(x, y,
                                    QColor(150 + (x * 7 + y * 3) % 40, 160 + (x + y) % 30, 140));
        if (k == 5)
            QPainter(&image).fillRect(QRect(150, 100, 40, 80), QColor(20, 20, 20));
        // The names frame_01.jpg to frame_06.jpg sort in frame order.
        const std::string name = "frame_0" + std::to_string(k + 1) + ".jpg";
        ASSERT_TRUE(image.save(QString::fromStdString((frames / name).string()), "JPG", 95));
    }
    const fs::path csv = folder.path / "masses.csv";
    const Output result = replay(quoted(frames) + " --arm-at 1 --csv " + quoted(csv) + " --quiet");
    ASSERT_EQ(result.exit_code, 0) << result.out;
    std::vector<std::string> rows = lines_of(scratch::read_bytes(csv));
    ASSERT_EQ(rows.size(), 2u) << result.out; // the header and the block
    EXPECT_NE(rows[1].find("frame_06.jpg"), std::string::npos) << rows[1];
    EXPECT_NE(rows[1].find("candidate"), std::string::npos) << rows[1];
}

} // namespace
